// Script paths to platform paths.
#include "package/ScriptPath.h"

#include <algorithm>

namespace package {

std::string ScriptPath(std::string_view path) {
  // "c:" and "c:\..." are on drive C, the root file system. Other letters name no
  // drive here and are left as they are.
  const bool onDriveC = path.size() >= 2 && (path[0] == 'c' || path[0] == 'C') && path[1] == ':' &&
                        (path.size() == 2 || path[2] == '\\' || path[2] == '/');
  if (onDriveC) {
    path.remove_prefix(2);
    if (path.empty()) return "/";
  }
  std::string out(path);
  std::replace(out.begin(), out.end(), '\\', '/');
  return out;
}

}  // namespace package
