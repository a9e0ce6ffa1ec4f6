// The "disk" command's library: files, folders and drives.
#pragma once
#include "lang/Engine.h"

namespace package {

void OpenDisk(lang::Engine& engine);

}  // namespace package
