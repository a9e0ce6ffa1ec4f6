// The system services' keywords: each command file registers its keyword.
#pragma once
#include "lang/CommandTable.h"

namespace sys {

void RegisterSystemCommand(lang::CommandTable& table);
void RegisterTimeCommand(lang::CommandTable& table);
void RegisterAppCommand(lang::CommandTable& table);
void RegisterKeyboardCommand(lang::CommandTable& table);

}  // namespace sys
