// Font size and height at 96 dots per inch, rounded as the platform rounds a
// multiply-then-divide (halves away from zero).
#include "gfx/image/DrawingSurface.h"

#include <cstdint>

namespace gfx {

namespace {

int MulDivRounded(int value, int multiplier, int divisor) {
  const int64_t product = static_cast<int64_t>(value) * multiplier;
  const int64_t half = divisor / 2;
  return static_cast<int>(product >= 0 ? (product + half) / divisor : (product - half) / divisor);
}

}  // namespace

int FontHeightForSize(int points) { return -MulDivRounded(points, 96, 72); }
int FontSizeForHeight(int height) { return -MulDivRounded(height, 72, 96); }

}  // namespace gfx
