// The "qel" command's library: packages and compiling from scripts.
#pragma once
#include "lang/Engine.h"

namespace package {

void OpenQel(lang::Engine& engine);

}  // namespace package
