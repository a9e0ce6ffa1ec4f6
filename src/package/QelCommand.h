// Registration of the "qel" command: packages and compiling from scripts.
#pragma once
#include "lang/CommandTable.h"

namespace package {

void RegisterQelCommand(lang::CommandTable& table);

}  // namespace package
