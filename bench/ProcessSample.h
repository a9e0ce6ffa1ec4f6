// What the benchmarks that start whole programs share: starting a program and timing
// it until a line on its standard output (with its peak memory), medians, and a
// package made from a script's source.
#pragma once
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "lang/Compiler.h"
#include "lang/Random.h"
#include "lang/Script.h"
#include "package/Package.h"

extern char** environ;

namespace bench {

struct Sample {
  double milliseconds;  // process start to the awaited line on standard output
  double peakMiB;       // maximum resident set size of the process
};

// Starts a program, waits for `line` on its standard output, then for its end (what
// it wrote goes to `output` when given). True when the line came and it ended well.
inline bool Measure(const std::vector<std::string>& command, const std::string& line, Sample& sample,
                    std::string* output = nullptr) {
  int out[2];
  if (::pipe(out) != 0) return false;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, out[0]);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  std::vector<char*> argv;
  for (const std::string& word : command) argv.push_back(const_cast<char*>(word.c_str()));
  argv.push_back(nullptr);

  auto start = std::chrono::steady_clock::now();
  pid_t child = 0;
  int spawned = posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(out[1]);
  if (spawned != 0) {
    ::close(out[0]);
    return false;
  }
  std::string seen;
  char buffer[256];
  bool found = false;
  ssize_t n;
  while (!found && (n = ::read(out[0], buffer, sizeof buffer)) > 0) {
    seen.append(buffer, static_cast<size_t>(n));
    found = seen.find(line + "\n") != std::string::npos;
  }
  auto reached = std::chrono::steady_clock::now();
  while ((n = ::read(out[0], buffer, sizeof buffer)) > 0) seen.append(buffer, static_cast<size_t>(n));
  if (output) *output = seen;
  ::close(out[0]);
  int status = 0;
  rusage usage{};
  ::wait4(child, &status, 0, &usage);
  sample.milliseconds = std::chrono::duration<double, std::milli>(reached - start).count();
  sample.peakMiB = static_cast<double>(usage.ru_maxrss) / 1024.0;
  return found && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

inline double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

// A package at `output` from the files in `stage` and a main script compiled from
// `source`; empty when the script does not compile or the package cannot be built.
inline std::string PackScript(const std::filesystem::path& stage, const std::string& source,
                              const std::filesystem::path& output) {
  lang::CompiledScript compiled;
  std::vector<lang::CompileDiagnostic> diagnostics;
  if (!lang::CompileSourceText(source, compiled, diagnostics)) return {};
  std::string bytes = compiled.text;
  lang::ComplementBytes(bytes);
  std::ofstream(stage / "identity.tesk", std::ios::binary) << bytes;
  package::PackageState state;
  lang::Random random;
  state.current.packageId = package::MakeUniqueId(random);
  if (package::BuildPackage(state, stage.string(), output.string(), "", false, "BENCH") != package::kBuildDone)
    return {};
  return output.string();
}

}  // namespace bench
