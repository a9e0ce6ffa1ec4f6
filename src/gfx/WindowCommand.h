// The window command: creating, listing and addressing script windows and every
// operation on one window. Registers the "window" keyword.
#pragma once
#include "lang/CommandTable.h"

namespace gfx {

void RegisterWindowCommand(lang::CommandTable& table);

}  // namespace gfx
