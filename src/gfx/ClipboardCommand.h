// The clipboard's library: "system" "clipboard" (text and the draw command's images).
#pragma once
#include "lang/Engine.h"

namespace gfx {

// Adds "clipboard" to the sub-commands of "system".
void OpenClipboard(lang::Engine& engine);

}  // namespace gfx
