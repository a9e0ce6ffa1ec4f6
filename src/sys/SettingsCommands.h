// The keywords of the settings commands built on the registry store.
#pragma once
#include "lang/CommandTable.h"

namespace sys {

void RegisterRegCommand(lang::CommandTable& table);
void RegisterPathCommand(lang::CommandTable& table);

}  // namespace sys
