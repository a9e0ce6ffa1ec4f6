// Registers the keywords of the engine host and of the system services built on
// it (system, time, app, keyboard) into an engine.
#pragma once
#include "lang/Engine.h"

namespace host {

void RegisterHostCommands(lang::Engine& engine);

}  // namespace host
