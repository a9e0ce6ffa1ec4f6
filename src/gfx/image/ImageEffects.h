// The pixel-level transforms behind draw: stretch copy, effects copy, translucent
// fill, brush mask, image comparison and quarter-turn rotation. Each works on
// whole pixel rows of 24 or 32-bit images with integer arithmetic only, converts
// and grows its operands as it says, and never reads or writes outside an image:
// positions that fall outside (through negative coordinates, deform offsets,
// channel shifts or a growth refused by the size limits) are skipped, except the
// channel shifts, whose byte positions are clamped into the source row. An
// image too large for the format a transform needs is left alone, and the
// transform then does nothing.
#pragma once
#include <array>
#include <cstdint>

#include "gfx/image/Image.h"

namespace gfx {

// Effect parameters E1..E10 (index 0..9), process-wide, set by "mx" "effects".
struct EffectParameters {
  int32_t mode = 0;         // E1
  int32_t columnStep = 1;   // E2
  int32_t rowStep = 1;      // E3
  int32_t strength[3] = {100, 100, 100};  // E4 blue, E5 green, E6 red (percent)
  int32_t shift[3] = {0, 0, 0};           // E7 blue, E8 green, E9 red (byte offsets)
  int32_t cycle = 2;        // E10

  // E1..E10 by number (1-based), as "mx" "effects" sets them; a number
  // outside 1..9 gives E10.
  int32_t& operator[](int number);
  void SetStrengths(int32_t percent) { strength[0] = strength[1] = strength[2] = percent; }
};

// Deform parameters D1..D4: horizontal pull at the top-left, top-right,
// bottom-left and bottom-right corner of the destination rectangle; only values
// above 0 act.
struct DeformParameters {
  std::array<int32_t, 4> pull = {0, 0, 0, 0};
  bool active() const { return pull[0] > 0 || pull[1] > 0 || pull[2] > 0 || pull[3] > 0; }
};

struct Rect {
  int32_t x = 0, y = 0, width = 0, height = 0;
};

// The shift of the sampled source column for destination column c and row r of a
// dw by dh destination rectangle (32-bit arithmetic, divisions toward zero).
int32_t DeformOffset(int32_t c, int32_t r, int32_t dw, int32_t dh, const DeformParameters& deform);

// Stretch copy without blending: both images become 32 bits; E1 0 plain, other
// values write 2 by 2 blocks with steps E2 + 1 and E3 + 1.
void StretchCopy(Image& source, const Rect& from, Image& target, const Rect& to, const EffectParameters& effects,
                 const DeformParameters& deform);

// Effects copy (blending, stretching): both images become 24 bits.
// transparentColour -1 takes the colour of the source pixel at (from.x, from.y).
void EffectsCopy(Image& source, const Rect& from, Image& target, const Rect& to, const EffectParameters& effects,
                 const DeformParameters& deform, bool transparent, int32_t transparentColour);

// Blends a colour over a rectangle of the image by `percent` (24 bits).
void TranslucentFill(Image& target, Rect area, Colour colour, int32_t percent);

// Paints a colour onto target through one channel of the mask (0 blue, 1 green,
// 2 red) at `percent` strength; `from` is in the mask, (toX, toY) in the target.
void BrushMask(Image& mask, const Rect& from, Image& target, int32_t toX, int32_t toY, Colour colour,
               int32_t percent, int channel);

// Compares a rectangle of `image` at (area.x, area.y) with `other` at
// (otherX, otherY); pixels of `other` equal to `ignored` are left out.
struct Comparison {
  int32_t colour = -1;  // the first differing pixel of `image`, or -1
  int32_t column = 0;   // its place relative to the rectangle; (0, 0) without a difference
  int32_t row = 0;
};
Comparison CompareImages(Image& image, const Rect& area, Image& other, int32_t otherX, int32_t otherY,
                         Colour ignored);

// Writes source turned a quarter counter-clockwise (clockwise = false) or
// clockwise into target, at its top-left corner. Source and target may be the
// same image: the source is then read from a copy.
void RotateQuarter(Image& source, Image& target, bool clockwise);

}  // namespace gfx
