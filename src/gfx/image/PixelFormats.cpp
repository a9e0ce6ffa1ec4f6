// Pixel formats: a colour to its stored value and back, and conversion of a whole
// image between formats.
//
// Exact rules:
//   - 5 and 6-bit channels keep the high bits of a byte (byte >> 3, byte >> 2) and
//     widen by repeating their high bits ((v << 3) | (v >> 2) for 5 bits,
//     (v << 2) | (v >> 4) for 6 bits), so 0 and 255 survive and every value of the
//     narrower format comes back unchanged after a round trip through 24 bits.
//   - The unused byte of 32-bit pixels is written 0.
//   - Between palette formats the palette and indices are kept when the source's
//     palette fits (1 -> 4 -> 8 bits); otherwise, and from the other formats, the
//     target takes its standard palette and each pixel the nearest entry (Palette.h).
#include <cstring>
#include <vector>

#include "gfx/image/Image.h"
#include "gfx/image/Palette.h"

namespace gfx {

namespace {

constexpr int Widen5(int v) { return (v << 3) | (v >> 2); }
constexpr int Widen6(int v) { return (v << 2) | (v >> 4); }

uint32_t Raw15(Colour c) {
  return static_cast<uint32_t>((RedOf(c) >> 3) << 10 | (GreenOf(c) >> 3) << 5 | BlueOf(c) >> 3);
}
uint32_t Raw16(Colour c) {
  return static_cast<uint32_t>((RedOf(c) >> 3) << 11 | (GreenOf(c) >> 2) << 5 | BlueOf(c) >> 3);
}
Colour Colour15(uint32_t raw) {
  return MakeColour(Widen5((raw >> 10) & 31), Widen5((raw >> 5) & 31), Widen5(raw & 31));
}
Colour Colour16(uint32_t raw) {
  return MakeColour(Widen5((raw >> 11) & 31), Widen6((raw >> 5) & 63), Widen5(raw & 31));
}
// 24 and 32-bit values hold blue in the low byte: the colour value with red and blue swapped.
uint32_t SwapRedBlue(uint32_t v) { return (v & 0x00FF00) | (v & 0xFF) << 16 | ((v >> 16) & 0xFF); }

}  // namespace

uint32_t Image::RawFromColour(Colour colour) const {
  switch (bits_) {
    case 1:
    case 4:
    case 8: {
      PaletteMatcher matcher(palette_);
      return matcher.Nearest(colour);
    }
    case 15: return Raw15(colour);
    case 16: return Raw16(colour);
    default: return SwapRedBlue(colour & 0xFFFFFF);
  }
}

Colour Image::ColourFromRaw(uint32_t raw) const {
  switch (bits_) {
    case 1:
    case 4:
    case 8: {
      if (raw >= palette_.size()) return 0;
      const PaletteEntry& e = palette_[raw];
      return MakeColour(e.red, e.green, e.blue);
    }
    case 15: return Colour15(raw);
    case 16: return Colour16(raw);
    default: return SwapRedBlue(raw & 0xFFFFFF);
  }
}

bool Image::SetFormat(int bits) {
  if (!IsPixelFormat(bits)) return false;
  if (bits == bits_) return true;
  if (!FitsLimits(width_, height_, bits)) return false;
  Image converted(width_, height_, bits);
  const bool keepPalette = bits_ <= 8 && bits <= 8 && bits_ < bits;
  if (keepPalette) converted.SetPalette(palette_);

  if (bits_ == 24 && bits == 32) {
    for (int y = 0; y < height_; ++y) {
      const uint8_t* from = Row(y);
      uint8_t* to = converted.Row(y);
      for (int x = 0; x < width_; ++x, from += 3, to += 4) to[0] = from[0], to[1] = from[1], to[2] = from[2];
    }
  } else if (bits_ == 32 && bits == 24) {
    for (int y = 0; y < height_; ++y) {
      const uint8_t* from = Row(y);
      uint8_t* to = converted.Row(y);
      for (int x = 0; x < width_; ++x, from += 4, to += 3) to[0] = from[0], to[1] = from[1], to[2] = from[2];
    }
  } else if (keepPalette) {
    for (int y = 0; y < height_; ++y)
      for (int x = 0; x < width_; ++x) converted.SetRaw(x, y, GetRaw(x, y));
  } else {
    PaletteMatcher matcher(converted.palette_);
    const bool toPalette = bits <= 8;
    for (int y = 0; y < height_; ++y)
      for (int x = 0; x < width_; ++x) {
        const Colour colour = ColourFromRaw(GetRaw(x, y));
        converted.SetRaw(x, y, toPalette ? matcher.Nearest(colour) : converted.RawFromColour(colour));
      }
  }
  bits_ = bits;
  stride_ = converted.stride_;
  pixels_ = std::move(converted.pixels_);
  palette_ = std::move(converted.palette_);
  return true;
}

}  // namespace gfx
