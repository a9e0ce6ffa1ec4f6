// The screen and mouse commands: the display (monitors, work area, display mode,
// screen pixels and copies) and the pointer (position, visibility, shapes, a
// pointer loaded from a file, the right-click mode the browser reads).
#pragma once
#include <cstdint>

#include "lang/Engine.h"

namespace gfx {

// Registers the "screen" keyword (cmd_screen.cpp).
void RegisterScreenCommand(lang::Engine& engine);
// Registers the "mouse" keyword (cmd_mouse.cpp).
void RegisterMouseCommand(lang::Engine& engine);

// The right-click mode "mouse" "rightclickmode" sets (initially 0).
int32_t RightClickMode(lang::Engine& engine);

}  // namespace gfx
