// The script checker: finds what compiles but does not do what it reads as: a
// block without its end, text after a parameter list that the compiler drops,
// calls of functions and events no script declares, comments the compiler takes
// for code, and arithmetic whose result surprises. It only reads sources; what
// the compiler produces never depends on it.
#pragma once
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace qeltool {

// One source script of a package: a name for messages and its text.
struct CheckedScript {
  std::string name;
  std::string text;
};

struct CheckFinding {
  size_t script;  // index into the scripts checked
  int line;       // 1-based source line
  std::string message;
};

// Checks the scripts of one package together: libraries declare functions that
// the main script calls. Lines that do not compile are left to the compiler.
std::vector<CheckFinding> CheckScripts(const std::vector<CheckedScript>& scripts);

// Checks a folder's scripts (identity.lum, _identity.lum, _identity2.lum) or one
// .lum file, printing "FILE:LINE: warning: message" to `out`. Returns the number
// of findings, or -1 when there is no script to check or a file cannot be read
// (said on standard error).
int CheckPath(const std::filesystem::path& path, FILE* out);

}  // namespace qeltool
