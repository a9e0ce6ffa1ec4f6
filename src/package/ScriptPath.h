// Paths as scripts write them, made usable on this system: every "\" is taken as
// "/", and the drive prefix "c:" names the root file system (see Drives.h).
#pragma once
#include <string>
#include <string_view>

#include "lang/Params.h"

namespace package {

std::string ScriptPath(std::string_view path);

// Parameter n of the command record as a path of this system.
inline std::string PathParam(const lang::Engine& engine, int n) { return ScriptPath(lang::Param(engine, n)); }

}  // namespace package
