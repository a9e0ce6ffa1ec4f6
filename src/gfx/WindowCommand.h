// The window command: creating, listing and addressing script windows and every
// operation on one window. Opens the "window" keyword.
#pragma once
#include "lang/Engine.h"

namespace gfx {

void OpenWindow(lang::Engine& engine);

}  // namespace gfx
