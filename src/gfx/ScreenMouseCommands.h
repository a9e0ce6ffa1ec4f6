// The screen and mouse commands: the display (monitors, work area, display mode,
// screen pixels and copies) and the pointer (position, visibility, shapes, a
// pointer loaded from a file, the right-click mode the browser reads).
#pragma once
#include <QCursor>
#include <cstdint>
#include <string>

#include "lang/Engine.h"

namespace gfx {

// Opens the "screen" keyword (cmd_screen.cpp).
void OpenScreen(lang::Engine& engine);
// Opens the "mouse" keyword (cmd_mouse.cpp).
void OpenMouse(lang::Engine& engine);

// The pointer a name of the mouse command's table shows ("normal", "hotspot", ...,
// "userdefined"); other names give the normal arrow.
QCursor NamedPointer(lang::Engine& engine, const std::string& name);

// The right-click mode "mouse" "rightclickmode" sets (initially 0).
int32_t RightClickMode(lang::Engine& engine);

}  // namespace gfx
