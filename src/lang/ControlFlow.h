// Control flow and user functions: if/else/end, while, for, the call stack.
#pragma once
#include <array>
#include <string>
#include <string_view>

#include "lang/Engine.h"

namespace lang {

// Calls a user function with the parameters of the command record. The function
// body takes over the work buffer; "return" brings the calling statement back.
void CallUserFunction(Engine& engine, std::string_view name);

// Runs a user function to its end from outside the interpreter. Returns 1 when the
// function exists, 0 otherwise.
int CallFunctionFromHost(Engine& engine, std::string_view name,
                         const std::array<std::string, CommandRecord::kParams>& arguments);

}  // namespace lang
