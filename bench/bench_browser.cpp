// The embedded browser: from process start to the end of the first "create" and
// "navigate" of a local page (the page has loaded), against a minimal Qt program
// that shows one web view and loads the same page, both measured in this run
// without a display; and a second browser in the same engine, "create" and
// "navigate" of the page again, timed by the script itself.
// Targets: the first page within 1.3x the baseline's wall time; the second
// browser under 150 ms.
//
// Usage: bench_browser [ROUNDS]   (default 9; medians are reported)
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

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
bool Measure(const std::vector<std::string>& command, const std::string& line, Sample& sample, std::string& output) {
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
  output = seen;
  ::close(out[0]);
  int status = 0;
  rusage usage{};
  ::wait4(child, &status, 0, &usage);
  sample.milliseconds = std::chrono::duration<double, std::milli>(reached - start).count();
  sample.peakMiB = static_cast<double>(usage.ru_maxrss) / 1024.0;
  return found && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// A page of some weight: text, a table and a script, all local.
std::string MakePage(const fs::path& folder) {
  std::string html = "<html><head><title>Bench</title><script>var n = 0; for (var i = 0; i < 1000; i++) n += i;</script>"
                     "</head><body><h1>Benchmark page</h1><table>";
  for (int row = 0; row < 200; ++row)
    html += "<tr><td>row " + std::to_string(row) + "</td><td><a href='#r" + std::to_string(row) + "'>link</a></td></tr>";
  html += "</table></body></html>";
  const fs::path page = folder / "page.html";
  std::ofstream(page) << html;
  return page.string();
}

// The engine's package: the first browser loads the page and says "loaded"; a
// second browser does the same and says how long it took.
std::string MakePackage(const fs::path& folder, const std::string& page) {
  fs::path stage = folder / "stage";
  fs::create_directories(stage);
  const std::string source = "event.load\n"
                             "browser.create(main)\n"
                             "browser.0.navigate(\"" + page + "\")\n"
                             "system.message(\"loaded\")\n"
                             "time.chrono.start()\n"
                             "browser.create(main)\n"
                             "browser.1.navigate(\"" + page + "\")\n"
                             "&t = time.chrono.stop()\n"
                             "system.message(\"second=\" & t)\n"
                             "app.close()\n"
                             "event.end\n";
  lang::CompiledScript compiled;
  std::vector<lang::CompileDiagnostic> diagnostics;
  if (!lang::CompileSourceText(source, compiled, diagnostics)) return {};
  std::string bytes = compiled.text;
  lang::ComplementBytes(bytes);
  std::ofstream(stage / "identity.tesk", std::ios::binary) << bytes;
  package::PackageState state;
  lang::Random random;
  state.current.packageId = package::MakeUniqueId(random);
  std::string output = (folder / "browser.qel").string();
  if (package::BuildPackage(state, stage.string(), output, "", false, "BENCH") != package::kBuildDone) return {};
  return output;
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 9;
  ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
  fs::path folder = fs::temp_directory_path() / ("bench-browser-" + std::to_string(::getpid()));
  fs::create_directories(folder);
  const std::string page = MakePage(folder);
  const std::string package = MakePackage(folder, page);
  if (package.empty()) {
    std::fprintf(stderr, "bench_browser: cannot build the package\n");
    return 1;
  }

  std::vector<double> engineMs, engineMiB, baselineMs, baselineMiB, secondMs;
  for (int round = 0; round < rounds; ++round) {
    Sample engine{}, baseline{};
    std::string engineOutput, baselineOutput;
    // Alternate the order so that neither side always runs on a warmer cache.
    bool engineFirst = round % 2 == 0;
    for (int side = 0; side < 2; ++side) {
      bool runEngine = (side == 0) == engineFirst;
      bool ok = runEngine ? Measure({RAZIVORIZ_PATH, package}, "loaded", engine, engineOutput)
                          : Measure({BASELINE_PATH, page}, "loaded", baseline, baselineOutput);
      if (!ok) {
        std::fprintf(stderr, "bench_browser: the %s did not load the page\n", runEngine ? "engine" : "baseline");
        fs::remove_all(folder);
        return 1;
      }
    }
    const size_t second = engineOutput.find("second=");
    if (second == std::string::npos) {
      std::fprintf(stderr, "bench_browser: the second browser did not report\n");
      fs::remove_all(folder);
      return 1;
    }
    secondMs.push_back(std::atof(engineOutput.c_str() + second + 7));
    engineMs.push_back(engine.milliseconds);
    engineMiB.push_back(engine.peakMiB);
    baselineMs.push_back(baseline.milliseconds);
    baselineMiB.push_back(baseline.peakMiB);
  }
  fs::remove_all(folder);

  const double wallRatio = Median(engineMs) / Median(baselineMs);
  std::printf("first page loaded, from process start, %d rounds, medians (offscreen)\n", rounds);
  std::printf("  %-34s %9.1f ms %8.1f MiB\n", "engine (create + navigate)", Median(engineMs), Median(engineMiB));
  std::printf("  %-34s %9.1f ms %8.1f MiB\n", "minimal Qt program with a web view", Median(baselineMs),
              Median(baselineMiB));
  std::printf("  ratio wall time %.2f (target <= 1.30) %s\n", wallRatio, wallRatio <= 1.3 ? "ok" : "MISSED");
  std::printf("  second browser, create + navigate: %.0f ms (target < 150) %s\n", Median(secondMs),
              Median(secondMs) < 150 ? "ok" : "MISSED");
  return 0;
}
