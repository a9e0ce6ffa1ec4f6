// Control flow and user functions: if/else/end, while, for, the call stack.
#pragma once
#include <array>
#include <string>
#include <string_view>

#include "lang/Engine.h"

namespace lang {

// Calls a user function with the parameters of the command record. Called from a
// planned statement, the body runs at once and its return value is the result;
// otherwise (and past a nesting limit) the body takes over the work buffer and
// "return" brings the calling statement back, as a text to evaluate again.
Result CallUserFunction(Engine& engine, std::string_view name);
// The same with the declaration line already looked up (FunctionDeclaration).
Result CallUserFunctionAt(Engine& engine, std::string_view name, int declaration);
// The declaration line of the function a call by this name runs (a leading "_"
// is not part of the name), or -1.
int FunctionDeclaration(const Engine& engine, std::string_view name);

// A handler that ended left the frames above call depth `base` behind (an error or
// "event" "end" inside a function): they stay on the stack, but the calling
// statements of some size they saved are released, since no return is expected to
// come back into them.
void ReleaseLeftFrames(Engine& engine, int base);

// Runs a user function to its end from outside the interpreter. Returns 1 when the
// function exists, 0 otherwise.
int CallFunctionFromHost(Engine& engine, std::string_view name,
                         const std::array<std::string, CommandRecord::kParams>& arguments);

}  // namespace lang
