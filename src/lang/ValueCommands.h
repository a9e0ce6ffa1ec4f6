// Registration of the value commands "num" (integers, colours, angles, random
// numbers) and "str" (substrings, case, search, replace, wrapping).
#pragma once
#include "lang/CommandTable.h"

namespace lang {

void RegisterNumCommand(CommandTable& table);
void RegisterStrCommand(CommandTable& table);

}  // namespace lang
