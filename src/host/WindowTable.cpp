// Window references and table-wide helpers (see WindowTable.h).
#include "host/WindowTable.h"

#include "lang/Evaluator.h"

namespace host {

int ResolveWindowReference(lang::Engine& engine, std::string_view reference) {
  // Anything but "main" goes through the evaluator: "3" yields 3, then -1 unless slot 3 holds a
  // form.
  const int index = reference == "main" ? 0 : lang::EvaluateArithmetic(reference, -1);
  return Windows(engine).Exists(index) ? index : -1;
}

void ClearDragStates(lang::Engine& engine) {
  WindowTable& windows = Windows(engine);
  // Slots from countBound up were never used, so the loop stops there.
  for (int index = 0; index < windows.countBound; ++index) windows.at(index).dragState = 0;
}

}  // namespace host
