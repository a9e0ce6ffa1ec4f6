// ImageMagick at test time: a scratch folder, whether the tools are there, and the
// standard output of a command. Tests of files other programs write use these.
#pragma once
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <unistd.h>

namespace gfxtest {

class TempFolder {
 public:
  TempFolder() {
    char name[] = "/tmp/raz-gfx-test-XXXXXX";
    root_ = ::mkdtemp(name) ? std::string(name) + "/" : std::string();
  }
  ~TempFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(root_, ignored);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  std::string Path(const std::string& name) const { return root_ + name; }

 private:
  std::string root_;
};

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
