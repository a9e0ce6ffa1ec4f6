// The value commands' libraries: "num" (integers, colours, angles, random
// numbers) and "str" (substrings, case, search, replace, wrapping).
#pragma once

namespace lang {

class Engine;

void OpenNum(Engine& engine);
void OpenStr(Engine& engine);

}  // namespace lang
