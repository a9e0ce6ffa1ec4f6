// What the desktop tells the whole engine, received with window 0: the end of the
// session (SIGTERM, or the session manager's request to save before log-out), the
// work area and the displays changing, the application gaining or losing the
// focus, and memory pressure.
#pragma once
#include "lang/Engine.h"

namespace host {

// Installs the watchers (once; window 0's creation calls it). They go with the engine.
void InstallDesktopMessages(lang::Engine& engine);

// The memory pressure source: a stall of tasks waiting for memory for at least
// 150 ms within 2 s ("some" in /proc/pressure/memory). -1 when the system offers
// no pressure notification (no PSI, or not for this user).
int OpenMemoryPressureTrigger(const char* path = "/proc/pressure/memory");

}  // namespace host
