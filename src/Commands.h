// Makes an engine with every subsystem's keywords registered.
#pragma once
#include "lang/Engine.h"

namespace raz {

// Registers the keywords of every subsystem built so far into the engine's table.
void RegisterAllCommands(lang::Engine& engine);

}  // namespace raz
