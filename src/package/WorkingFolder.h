// Helpers of the package operations for the temporary root and working folders.
#pragma once
#include <string>
#include <string_view>

#include "lang/Random.h"

namespace package {

struct PackageState;

// Makes the temporary root (mode 0700) or accepts it when it is a real folder of
// this user that nobody else may use; false otherwise (an empty root too).
bool EnsureTempRoot(const std::string& root);

// Makes a new folder root + packageId + "-" + unique identifier + "/" (mode 0700)
// and returns its path, or "" when none can be made. Beside it the lock file of
// the same name + ".lock" is held (flock) by this process until
// ReleaseWorkingFolder or the process's end, however it ends; folders of the root
// whose lock file nobody holds any more are removed first.
std::string MakeWorkingFolder(PackageState& state, lang::Random& random, std::string_view packageId);

// Gives up the lock file of the working folder (removing it): the folder, kept or
// already deleted, is then no engine's any more and is never removed as ended.
void ReleaseWorkingFolder(PackageState& state);

// Makes the parent of the temporary root the current directory, so that no
// working folder is held.
void LeaveFolder(const PackageState& state);

}  // namespace package
