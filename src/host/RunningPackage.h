// Opening the running package at start-up and removing its working folder at exit,
// through the package container.
#pragma once
#include <string>

#include "lang/Engine.h"

namespace host {

enum class OpenOutcome {
  kOpened,          // the working folder is made and the entries extracted
  kUnreadable,      // the package header cannot be read
  kNoPrivateFolder, // no temporary root that only this user may use
};

// Reads the header of the package at the host state's package path, makes a new
// working folder (mode 0700) and extracts every entry into it; fills the working
// folder and the package and family identifiers of the host state.
OpenOutcome OpenRunningPackage(lang::Engine& engine);

// At exit: removes the working folder of the running package unless the script
// asked to keep it; either way the folder is no longer marked as in use.
void RemoveWorkingFolder(lang::Engine& engine);

}  // namespace host
