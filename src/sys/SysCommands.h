// The system services' libraries, one per command file.
#pragma once
#include "lang/Engine.h"

namespace sys {

void OpenSystem(lang::Engine& engine);
void OpenTime(lang::Engine& engine);
void OpenApp(lang::Engine& engine);
void OpenKeyboard(lang::Engine& engine);
void OpenShortcut(lang::Engine& engine);
void OpenMenu(lang::Engine& engine);
void OpenFileDialogs(lang::Engine& engine);
void OpenExtern(lang::Engine& engine);

}  // namespace sys
