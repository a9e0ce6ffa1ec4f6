// Helpers of the package operations for the temporary root and working folders.
#pragma once
#include <string>
#include <string_view>

#include "lang/Random.h"

namespace package {

struct PackageState;

// Makes the temporary root (mode 0700) or accepts it when it is a real folder of
// this user; false otherwise.
bool EnsureTempRoot(const std::string& root);

// Makes a new folder root + packageId + "-" + unique identifier + "/" (mode 0700)
// and returns its path, or "" when none can be made.
std::string MakeWorkingFolder(PackageState& state, lang::Random& random, std::string_view packageId);

// Makes the parent of the temporary root the current directory, so that no
// working folder is held.
void LeaveFolder(const PackageState& state);

}  // namespace package
