// Registration of the "disk" command: files, folders and drives.
#pragma once
#include "lang/CommandTable.h"

namespace package {

void RegisterDiskCommand(lang::CommandTable& table);

}  // namespace package
