// The libraries of the settings commands built on the registry store.
#pragma once
#include "lang/Engine.h"

namespace sys {

void OpenReg(lang::Engine& engine);
void OpenPath(lang::Engine& engine);

}  // namespace sys
