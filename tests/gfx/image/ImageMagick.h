// ImageMagick at test time: a scratch folder, whether the tools are there, and the
// standard output of a command. Tests of files other programs write use these.
#pragma once
#include <cstdio>
#include <cstdlib>
#include <string>

#include "package/TempFolder.h"

namespace gfxtest {

// A scratch folder removed with everything in it at the end of the test.
using TempFolder = test::TempFolder;

inline bool HaveImageMagick() {
  return std::system("command -v convert >/dev/null 2>&1 && command -v identify >/dev/null 2>&1") == 0;
}

inline std::string Output(const std::string& command) {
  std::string text;
  if (FILE* pipe = ::popen(command.c_str(), "r")) {
    char buffer[4096];
    size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) text.append(buffer, got);
    ::pclose(pipe);
  }
  return text;
}

}  // namespace gfxtest
