// Start-up of the engine: from process start to the "load" event of a small
// package (a script and two images), wall time and peak memory, against a minimal
// Qt program that shows one window, both measured in this run without a display.
// Targets: at most 2x the baseline's wall time and 1.3x its peak memory.
//
// Usage: bench_startup [ROUNDS]   (default 15; medians are reported)
#include <QImage>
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

// The small package: a script that says "loaded" at "load" and closes, and two images.
std::string MakePackage(const fs::path& folder) {
  fs::path stage = folder / "stage";
  fs::create_directories(stage);
  for (const char* name : {"background.bmp", "button.jpg"}) {
    QImage image(320, 240, QImage::Format_RGB888);
    image.fill(QColor(40, 90, 160));
    image.save(QString::fromUtf8((stage / name).c_str()));
  }
  return bench::PackScript(stage, "event.load\nsystem.message(\"loaded\")\napp.close()\nevent.end\n",
                           folder / "startup.qel");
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
