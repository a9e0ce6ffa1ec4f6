// The commands of the child controls every script window carries: the tree view
// (cmd_treeview.cpp) and the input box (cmd_inputbox.cpp).
#pragma once
#include "lang/Engine.h"

namespace gfx {

void OpenTreeView(lang::Engine& engine);
void OpenInputBox(lang::Engine& engine);

}  // namespace gfx
