// Pixel copies on a 1920 by 1080 image against memcpy of the same bytes in the
// same run: the plain copy (24 bits, copy mode srccopy), the stretch copy (a
// 960 by 540 source doubled, 32 bits), and the effects copy blending at 50 percent
// (24 bits, unstretched and doubled), with a transparent colour, and with a
// strength per channel; further stretch factors beside the doubling. Each figure is the best of several runs;
// prints megapixels per second and the time ratio to memcpy. Times are the
// thread's CPU time, so that other processes on a busy machine do not count.
// Targets: plain within 2x, stretch within 4x, blending effects within 8x.
#include <time.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <vector>

#include "gfx/image/ImageEffects.h"
#include "gfx/image/RasterCopy.h"

namespace {

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;
constexpr int kRuns = 30;

double ThreadSeconds() {
  timespec now;
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

double BestSeconds(const std::function<void()>& work) {
  double best = 1e30;
  for (int run = 0; run < kRuns; ++run) {
    const double start = ThreadSeconds();
    work();
    const double took = ThreadSeconds() - start;
    if (took < best) best = took;
  }
  return best;
}

gfx::Image Pattern(int width, int height, int bits) {
  gfx::Image image(width, height, 24);
  for (int y = 0; y < height; ++y) {
    uint8_t* row = image.Row(y);
    for (int x = 0; x < 3 * width; ++x) row[x] = static_cast<uint8_t>(x * 7 + y * 13);
  }
  image.SetFormat(bits);
  return image;
}

double MemcpySeconds(size_t bytes) {
  std::vector<uint8_t> from(bytes, 1), to(bytes, 2);
  return BestSeconds([&] {
    std::memcpy(to.data(), from.data(), bytes);
    asm volatile("" : : "r"(to.data()) : "memory");
  });
}

void Report(const char* name, double seconds, double baseline, double target) {
  const double megapixels = static_cast<double>(kWidth) * kHeight / 1e6;
  const double ratio = seconds / baseline;
  std::printf("%-28s %8.1f MP/s  %6.3f ms  memcpy %6.3f ms  ratio %5.2f  (target %.0fx) %s\n", name,
              megapixels / seconds, seconds * 1e3, baseline * 1e3, ratio, target, ratio <= target ? "ok" : "MISSED");
}

}  // namespace

int main() {
  const double memcpy24 = MemcpySeconds(static_cast<size_t>(kWidth) * kHeight * 3);
  const double memcpy32 = MemcpySeconds(static_cast<size_t>(kWidth) * kHeight * 4);
  const gfx::Rect whole{0, 0, kWidth, kHeight};
  const gfx::Rect half{0, 0, kWidth / 2, kHeight / 2};

  {
    gfx::Image source = Pattern(kWidth, kHeight, 24), target = Pattern(kWidth, kHeight, 24);
    Report("plain copy", BestSeconds([&] { gfx::PlainCopy(source, whole, target, 0, 0); }), memcpy24, 2);
  }
  {
    gfx::Image source = Pattern(kWidth / 2, kHeight / 2, 32), target = Pattern(kWidth, kHeight, 32);
    const gfx::EffectParameters effects;
    Report("stretch copy (2x)",
           BestSeconds([&] { gfx::StretchCopy(source, half, target, whole, effects, {}); }), memcpy32, 4);
    gfx::Image third = Pattern(1280, 720, 32), larger = Pattern(2560, 1440, 32);
    Report("stretch copy (1.5x)",
           BestSeconds([&] { gfx::StretchCopy(third, {0, 0, 1280, 720}, target, whole, effects, {}); }), memcpy32, 4);
    Report("stretch copy (0.75x)",
           BestSeconds([&] { gfx::StretchCopy(larger, {0, 0, 2560, 1440}, target, whole, effects, {}); }), memcpy32,
           4);
  }
  {
    gfx::Image source = Pattern(kWidth, kHeight, 24), target = Pattern(kWidth, kHeight, 24);
    gfx::EffectParameters effects;
    effects.SetStrengths(50);
    Report("effects copy (blend 50%)",
           BestSeconds([&] { gfx::EffectsCopy(source, whole, target, whole, effects, {}, false, 0); }), memcpy24, 8);
    gfx::Image small = Pattern(kWidth / 2, kHeight / 2, 24);
    Report("effects copy (blend, 2x)",
           BestSeconds([&] { gfx::EffectsCopy(small, half, target, whole, effects, {}, false, 0); }), memcpy24, 8);
    gfx::EffectParameters channels;
    channels.strength[0] = 30, channels.strength[1] = 60, channels.strength[2] = 90;
    Report("effects copy (per channel)",
           BestSeconds([&] { gfx::EffectsCopy(source, whole, target, whole, channels, {}, false, 0); }), memcpy24, 8);
    Report("effects copy (transparent)",
           BestSeconds([&] { gfx::EffectsCopy(source, whole, target, whole, effects, {}, true, 0x123456); }),
           memcpy24, 8);
  }
  return 0;
}
