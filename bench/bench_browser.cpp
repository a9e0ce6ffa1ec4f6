// The embedded browser: from process start to the end of the first "create" and
// "navigate" of a local page (the page has loaded), against a minimal Qt program
// that shows one web view and loads the same page, both measured in this run
// without a display; and a second browser in the same engine, "create" and
// "navigate" of the page again, timed by the script itself.
// Targets: the first page within 1.3x the baseline's wall time; the second
// browser under 150 ms.
//
// Usage: bench_browser [ROUNDS]   (default 9; medians are reported)
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "ProcessSample.h"

namespace {

namespace fs = std::filesystem;

using bench::Measure;
using bench::Median;
using bench::Sample;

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
  return bench::PackScript(stage, source, folder / "browser.qel");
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
      bool ok = runEngine ? Measure({RAZIVORIZ_PATH, package}, "loaded", engine, &engineOutput)
                          : Measure({BASELINE_PATH, page}, "loaded", baseline, &baselineOutput);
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
