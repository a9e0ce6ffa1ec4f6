// Standard palettes and nearest-entry search (see Palette.h for the rules).
#include "gfx/image/Palette.h"

#include "gfx/image/Image.h"

namespace gfx {

namespace {

// The cube levels are 0, 51, 102, 153, 204 and 255 per channel.
constexpr int kCubeLevels = 6;
constexpr int kCubeStep = 51;
constexpr int kCubeSize = kCubeLevels * kCubeLevels * kCubeLevels;  // 216
constexpr int kGreys = 256 - kCubeSize;                            // 40

// Grey k (0..39) of the 8-bit palette: evenly spread between 0 and 255, both excluded.
int GreyLevel(int k) { return ((k + 1) * 255 + 20) / (kGreys + 1); }

// Entries hold blue, green and red in that field order, with the fourth byte set to 0.
PaletteEntry Entry(int red, int green, int blue) {
  return PaletteEntry{static_cast<uint8_t>(blue), static_cast<uint8_t>(green), static_cast<uint8_t>(red), 0};
}

std::vector<PaletteEntry> MakePalette1() { return {Entry(0, 0, 0), Entry(255, 255, 255)}; }

std::vector<PaletteEntry> MakePalette4() {
  return {Entry(0, 0, 0),       Entry(128, 0, 0),   Entry(0, 128, 0),   Entry(128, 128, 0),
          Entry(0, 0, 128),     Entry(128, 0, 128), Entry(0, 128, 128), Entry(192, 192, 192),
          Entry(128, 128, 128), Entry(255, 0, 0),   Entry(0, 255, 0),   Entry(255, 255, 0),
          Entry(0, 0, 255),     Entry(255, 0, 255), Entry(0, 255, 255), Entry(255, 255, 255)};
}

// Cube entry (r, g, b) lands at index r × 36 + g × 6 + b, so the 216 cube entries fill 0..215. The
// 40 greys follow at 216..255.
std::vector<PaletteEntry> MakePalette8() {
  std::vector<PaletteEntry> palette;
  for (int r = 0; r < kCubeLevels; ++r)
    for (int g = 0; g < kCubeLevels; ++g)
      for (int b = 0; b < kCubeLevels; ++b) palette.push_back(Entry(r * kCubeStep, g * kCubeStep, b * kCubeStep));
  for (int k = 0; k < kGreys; ++k) palette.push_back(Entry(GreyLevel(k), GreyLevel(k), GreyLevel(k)));
  return palette;
}

// Squared Euclidean distance. Its largest value, 3 × 255², fits easily in int.
int Distance(const PaletteEntry& e, Colour c) {
  const int dr = e.red - RedOf(c), dg = e.green - GreenOf(c), db = e.blue - BlueOf(c);
  return dr * dr + dg * dg + db * db;
}

}  // namespace

const std::vector<PaletteEntry>& StandardPalette(int bits) {
  static const std::vector<PaletteEntry> palette1 = MakePalette1();
  static const std::vector<PaletteEntry> palette4 = MakePalette4();
  static const std::vector<PaletteEntry> palette8 = MakePalette8();
  // Any other bit depth gets this empty palette.
  static const std::vector<PaletteEntry> none;
  switch (bits) {
    case 1: return palette1;
    case 4: return palette4;
    case 8: return palette8;
    default: return none;
  }
}

// The palette is compared by content, so any copy of the 8-bit standard palette also gets the fast
// search.
PaletteMatcher::PaletteMatcher(const std::vector<PaletteEntry>& palette)
    : palette_(palette), standard8_(palette == StandardPalette(8)) {}

uint8_t PaletteMatcher::Nearest(Colour colour) {
  // The top byte is dropped, so colours differing only there share one cache entry.
  colour &= 0xFFFFFF;
  const auto found = cache_.find(colour);
  if (found != cache_.end()) return found->second;
  const uint8_t index = Search(colour);
  // The cache stops growing at 65536 entries. After that, colours not yet cached are searched on
  // every call.
  if (cache_.size() < (1u << 16)) cache_.emplace(colour, index);
  return index;
}

uint8_t PaletteMatcher::Search(Colour colour) const {
  if (!standard8_) {
    // Plain linear scan; the strict < gives ties to the lower index. An empty palette yields 0.
    int best = 0, bestDistance = 1 << 30;
    for (size_t i = 0; i < palette_.size(); ++i) {
      const int d = Distance(palette_[i], colour);
      if (d < bestDistance) bestDistance = d, best = static_cast<int>(i);
    }
    return static_cast<uint8_t>(best);
  }
  // The cube is separable: its nearest entry takes the nearest level per channel.
  // The nearest grey is one of the two around the mean of the channels. Compare
  // the candidates in index order so that ties go to the lower index.
  const int r = RedOf(colour), g = GreenOf(colour), b = BlueOf(colour);
  // Each channel is rounded to its nearest level. Example: (200, 100, 30) gives levels 4, 2 and 1,
  // which is index 4 × 36 + 2 × 6 + 1 = 157.
  const int cube = ((r + kCubeStep / 2) / kCubeStep) * 36 + ((g + kCubeStep / 2) / kCubeStep) * 6 +
                   (b + kCubeStep / 2) / kCubeStep;
  int best = cube, bestDistance = Distance(palette_[cube], colour);
  const int mean = (r + g + b) / 3;
  // Estimates the grey just below the mean. Example: mean 128 gives 128 × 41 / 255 − 1 = 19, and
  // greys 19 and 20 are levels 124 and 131.
  int k = mean * (kGreys + 1) / 255 - 1;
  // Four candidates around the estimate cover rounding in both directions; candidates outside
  // 0..39 are skipped.
  for (int candidate = k - 1; candidate <= k + 2; ++candidate) {
    if (candidate < 0 || candidate >= kGreys) continue;
    const int d = Distance(palette_[kCubeSize + candidate], colour);
    if (d < bestDistance) bestDistance = d, best = kCubeSize + candidate;
  }
  return static_cast<uint8_t>(best);
}

}  // namespace gfx
