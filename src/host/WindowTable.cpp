// Window references and table-wide helpers (see WindowTable.h).
#include "host/WindowTable.h"

namespace host {

int ParseWindowReference(lang::Engine& engine, std::string_view reference) {
  WindowTable& windows = Windows(engine);
  if (reference == "main") return windows.Exists(0) ? 0 : -1;
  if (reference.empty() || reference.size() > 3) return -1;
  int index = 0;
  for (char c : reference) {
    if (c < '0' || c > '9') return -1;
    index = index * 10 + (c - '0');
  }
  return windows.Exists(index) ? index : -1;
}

void ClearDragStates(lang::Engine& engine) {
  WindowTable& windows = Windows(engine);
  for (int index = 0; index < windows.countBound; ++index) windows.at(index).dragState = 0;
}

}  // namespace host
