// The orderly stop of the engine and the unloading of script windows.
#pragma once
#include "lang/Engine.h"

namespace host {

// Raises "unload" and "terminate" (when runEvents), which may cancel the stop
// through the cancel-close flag; otherwise stops every script, unloads every
// window and ends the message loop. Does nothing once the engine is terminating.
void ShutdownEngine(lang::Engine& engine, bool runEvents);

// A library's part of the orderly stop, run once the stop can no longer be
// cancelled and before the windows go (the sound command stops its channels
// there). Libraries loaded as plugins register theirs when they open; a hook
// registered twice runs once.
using StopHook = void (*)(lang::Engine&);
void AddStopHook(lang::Engine& engine, StopHook hook);

// Unloads a window: raises "unload" (windows above 0), unloads the windows placed
// inside it, hides it, tells the unload listeners, frees its image, name, mask and
// timer, closes the form (which raises "window:close") and frees the slot; the form
// goes once control is back in the loop. The slot keeps its stored position.
// Nothing happens for a free slot or one already being unloaded.
void UnloadWindow(lang::Engine& engine, int index);

}  // namespace host
