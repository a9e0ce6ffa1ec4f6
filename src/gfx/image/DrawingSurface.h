// The drawing surface state an image carries between statements: pen, brush,
// font, copy mode and the pen position "line" starts from. Plain data; the
// desktop side turns it into its painter's pen, brush and font when it draws.
#pragma once
#include <cstdint>
#include <optional>
#include <string>

#include "gfx/image/Colour.h"

namespace gfx {

struct Pen {
  Colour colour = 0;
  int width = 1;
};

enum class BrushStyle { kSolid, kClear };

struct Brush {
  Colour colour = 0xFFFFFF;
  BrushStyle style = BrushStyle::kSolid;
};

// Font style bits.
enum FontStyle : int { kBold = 1, kItalic = 2, kUnderline = 4, kStrikeOut = 8 };

// A full font description (the fields a script can set through "text" "ex").
// The face name holds at most kMaxFaceLength characters.
struct FontDescription {
  static constexpr size_t kMaxFaceLength = 31;
  int height = 0;
  int width = 0;
  int escapement = 0;   // tenths of a degree
  int orientation = 0;  // tenths of a degree
  int weight = 0;       // 0 default, 400 normal, 700 bold
  bool italic = false;
  bool underline = false;
  bool strikeOut = false;
  int charset = 0;
  std::string face;
};

// Points and pixels at the engine's 96 dots per inch: a negative height is the
// character height in pixels.
int FontHeightForSize(int points);
int FontSizeForHeight(int height);

struct Font {
  std::string face = "Sans";
  int size = 8;
  int height = -11;
  int style = 0;  // FontStyle bits
  Colour colour = 0;
  int charset = 1;
  // Set by a font built from a description; it then replaces the fields above.
  std::optional<FontDescription> description;

  void SetSize(int points) {
    size = points;
    height = FontHeightForSize(points);
    description.reset();
  }
  void SetHeight(int pixels) {
    height = pixels;
    size = FontSizeForHeight(pixels);
    description.reset();
  }
};

// Raster operation codes of the copy modes.
constexpr uint32_t kSrcCopy = 0x00CC0020;

struct DrawingSurface {
  Pen pen;
  Brush brush;
  Font font;
  uint32_t copyMode = kSrcCopy;
  int penX = 0;
  int penY = 0;
};

}  // namespace gfx
