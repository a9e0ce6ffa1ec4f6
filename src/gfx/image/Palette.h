// Palettes of the 1, 4 and 8-bit formats and the search for the entry nearest to
// a colour. Conversions to a palette format that cannot keep the source's own
// palette use the standard palette of that size:
//   1 bit   black, white
//   4 bits  the 16 colours of the classic VGA set (0 black ... 7 silver, 8 grey ... 15 white)
//   8 bits  a 6×6×6 colour cube (levels 0, 51, ..., 255; index = 36·r + 6·g + b in
//           levels, so 0 is black and 215 white) followed by 40 greys between the
//           cube's grey steps
// "Nearest" is the smallest squared distance over red, green and blue; ties go to
// the lower index.
#pragma once
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "gfx/image/Colour.h"

namespace gfx {

struct PaletteEntry;

const std::vector<PaletteEntry>& StandardPalette(int bits);

// Finds nearest entries of one palette, remembering answers for repeated colours.
class PaletteMatcher {
 public:
  explicit PaletteMatcher(const std::vector<PaletteEntry>& palette);
  uint8_t Nearest(Colour colour);

 private:
  uint8_t Search(Colour colour) const;
  const std::vector<PaletteEntry>& palette_;
  bool standard8_ = false;
  std::unordered_map<Colour, uint8_t> cache_;
};

}  // namespace gfx
