// Paths as scripts write them, made usable on this system: every "\" is taken as
// "/", and the drive prefix "c:" names the root file system (see Drives.h).
#pragma once
#include <string>
#include <string_view>

namespace package {

std::string ScriptPath(std::string_view path);

}  // namespace package
