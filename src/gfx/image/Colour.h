// Colour values as scripts see them: 0x00BBGGRR, red in the low byte, green in
// the second, blue in the third (255 is pure red, 16711680 pure blue).
#pragma once
#include <cstdint>

namespace gfx {

using Colour = uint32_t;

constexpr Colour MakeColour(int red, int green, int blue) {
  return static_cast<Colour>((red & 255) | (green & 255) << 8 | (blue & 255) << 16);
}
constexpr int RedOf(Colour c) { return c & 255; }
constexpr int GreenOf(Colour c) { return (c >> 8) & 255; }
constexpr int BlueOf(Colour c) { return (c >> 16) & 255; }

}  // namespace gfx
