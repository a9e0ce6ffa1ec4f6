// Start-up of the engine: from process start to the "load" event of a small
// package (a script and two images), wall time and peak memory, against a minimal
// Qt program that shows one window, both measured in this run without a display.
// Targets: at most 2x the baseline's wall time and 1.3x its peak memory.
//
// Usage: bench_startup [ROUNDS]   (default 15; medians are reported)
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QImage>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "lang/Compiler.h"
#include "lang/Random.h"
#include "lang/Script.h"
#include "package/Package.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

struct Sample {
  double milliseconds;  // process start to the awaited line on standard output
  double peakMiB;       // maximum resident set size of the process
};

// Starts a program, waits for `line` on its standard output, then for its end.
bool Measure(const std::vector<std::string>& command, const std::string& line, Sample& sample) {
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
  while (::read(out[0], buffer, sizeof buffer) > 0) {
  }
  ::close(out[0]);
  int status = 0;
  rusage usage{};
  ::wait4(child, &status, 0, &usage);
  sample.milliseconds = std::chrono::duration<double, std::milli>(reached - start).count();
  sample.peakMiB = static_cast<double>(usage.ru_maxrss) / 1024.0;
  return found && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// The small package: a script that says "loaded" at "load" and closes, and two images.
std::string MakePackage(const fs::path& folder) {
  fs::path stage = folder / "stage";
  fs::create_directories(stage);
  lang::CompiledScript compiled;
  std::vector<lang::CompileDiagnostic> diagnostics;
  lang::CompileSourceText("event.load\nsystem.message(\"loaded\")\napp.close()\nevent.end\n", compiled, diagnostics);
  std::string bytes = compiled.text;
  lang::ComplementBytes(bytes);
  std::ofstream(stage / "identity.tesk", std::ios::binary) << bytes;
  for (const char* name : {"background.bmp", "button.jpg"}) {
    QImage image(320, 240, QImage::Format_RGB888);
    image.fill(QColor(40, 90, 160));
    image.save(QString::fromUtf8((stage / name).c_str()));
  }
  package::PackageState state;
  lang::Random random;
  state.current.packageId = package::MakeUniqueId(random);
  std::string output = (folder / "startup.qel").string();
  if (package::BuildPackage(state, stage.string(), output, "", false, "BENCH") != package::kBuildDone) return {};
  return output;
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 15;
  ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
  fs::path folder = fs::temp_directory_path() / ("bench-startup-" + std::to_string(::getpid()));
  fs::create_directories(folder);
  std::string package = MakePackage(folder);
  if (package.empty()) {
    std::fprintf(stderr, "bench_startup: cannot build the package\n");
    return 1;
  }

  std::vector<double> engineMs, engineMiB, baselineMs, baselineMiB;
  for (int round = 0; round < rounds; ++round) {
    Sample engine{}, baseline{};
    // Alternate the order so that neither side always runs on a warmer cache.
    bool engineFirst = round % 2 == 0;
    for (int side = 0; side < 2; ++side) {
      bool runEngine = (side == 0) == engineFirst;
      bool ok = runEngine ? Measure({RAZIVORIZ_PATH, package}, "loaded", engine)
                          : Measure({BASELINE_PATH}, "shown", baseline);
      if (!ok) {
        std::fprintf(stderr, "bench_startup: the %s did not start as expected\n", runEngine ? "engine" : "baseline");
        fs::remove_all(folder);
        return 1;
      }
    }
    engineMs.push_back(engine.milliseconds);
    engineMiB.push_back(engine.peakMiB);
    baselineMs.push_back(baseline.milliseconds);
    baselineMiB.push_back(baseline.peakMiB);
  }
  fs::remove_all(folder);

  double wallRatio = Median(engineMs) / Median(baselineMs);
  double memoryRatio = Median(engineMiB) / Median(baselineMiB);
  std::printf("start-up to \"load\", %d rounds, medians (offscreen)\n", rounds);
  std::printf("  %-28s %9.1f ms %8.1f MiB\n", "engine (script + 2 images)", Median(engineMs), Median(engineMiB));
  std::printf("  %-28s %9.1f ms %8.1f MiB\n", "minimal Qt window", Median(baselineMs), Median(baselineMiB));
  std::printf("  ratio wall time %.2f (target <= 2.00) %s\n", wallRatio, wallRatio <= 2.0 ? "ok" : "MISSED");
  std::printf("  ratio peak memory %.2f (target <= 1.30) %s\n", memoryRatio, memoryRatio <= 1.3 ? "ok" : "MISSED");
  return 0;
}
