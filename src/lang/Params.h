// Reading the parameters of the command record: the one way every command takes
// its arguments. Parameters are numbered from 1 as the commands name them; one
// that is not present is the empty text. Numbers go through the script's integer
// arithmetic, and text that is not a number gives the default silently.
// Every reader takes the engine first, so a command in any namespace calls them
// unqualified (Param(e, 1)): the engine argument finds them.
#pragma once
#include <cstdint>
#include <string>

#include "lang/Engine.h"
#include "lang/Evaluator.h"

namespace lang {

// The text of parameter n.
inline const std::string& Param(const Engine& engine, int n) { return engine.record.param(n); }

// Parameter n holds some text (an empty one counts as left out).
inline bool Given(const Engine& engine, int n) { return !Param(engine, n).empty(); }

// Parameter n as an integer expression; the default when it is not one (or empty).
inline int32_t IntParam(const Engine& engine, int n, int32_t fallback = 0) {
  return EvaluateArithmetic(Param(engine, n), fallback);
}

// A flag: true when the first character is "1" (so an empty text is false).
inline bool FlagParam(const Engine& engine, int n) {
  const std::string& p = Param(engine, n);
  return !p.empty() && p[0] == '1';
}

// A flag that is on unless switched off: false only when the first character is
// "0" (so an empty text is true).
inline bool NotZeroParam(const Engine& engine, int n) {
  const std::string& p = Param(engine, n);
  return p.empty() || p[0] != '0';
}

}  // namespace lang
