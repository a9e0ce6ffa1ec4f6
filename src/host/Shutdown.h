// The orderly stop of the engine and the unloading of script windows.
#pragma once
#include "lang/Engine.h"

namespace host {

// Raises "unload" and "terminate" (when runEvents), which may cancel the stop
// through the cancel-close flag; otherwise stops every script, unloads every
// window and ends the message loop. Does nothing once the engine is terminating.
void ShutdownEngine(lang::Engine& engine, bool runEvents);

// Frees the slot of a window: tells the unload listeners, forgets its name, image
// and form, and lets the form go once control is back in the loop. Nothing happens
// for a free slot.
void UnloadWindow(lang::Engine& engine, int index);

}  // namespace host
