// Opening the running package at start-up and removing its working folder at exit,
// through the package container.
#pragma once
#include <string>

#include "lang/Engine.h"

namespace host {

// Reads the header of the package at the host state's package path, makes a new
// working folder (mode 0700) and extracts every entry into it; fills the working
// folder and the package and family identifiers of the host state. False when the
// header cannot be read.
bool OpenRunningPackage(lang::Engine& engine);

// Removes the working folder of the running package.
void RemoveWorkingFolder(lang::Engine& engine);

}  // namespace host
