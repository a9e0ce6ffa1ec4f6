// Text on images through Qt: the image's font (DrawingSurface::font) as a QFont,
// measuring, drawing at a place or aligned in a box, and the "text" and picture
// file sub-commands of the draw command (DrawText.cpp, DrawFiles.cpp).
//
// Fonts follow the platform conventions scripts were written for: a negative
// height is the character height in pixels, a positive one the cell height
// (ascent plus descent); weight 0 is normal, 700 bold; an angle in tenths of a
// degree turns the text counter-clockwise about its top-left corner. Text is drawn
// without antialiasing, in the font colour, without a background.
#pragma once
#include <QFont>
#include <cstdint>
#include <optional>
#include <string>

#include "gfx/image/Image.h"
#include "lang/CommandTable.h"

namespace gfx {

struct TextExtent {
  int width = 0;
  int height = 0;
};

QFont ToQFont(const Font& font);
TextExtent MeasureText(const Font& font, const std::string& text);

// Draws the text with its top-left corner at (x, y) in the image's font and font
// colour; the image is not grown, what falls outside is cut.
void DrawTextAt(Image& image, int64_t x, int64_t y, const std::string& text);

// A text placed in a box: without a box width (or height) x (or y) is the left
// (or top) edge; with one, "center" centres and "right" ("bottom") aligns to the
// far edge, any other word keeps the near edge.
struct TextInBox {
  int64_t x = 0;
  int64_t y = 0;
  std::optional<int64_t> boxWidth;
  std::optional<int64_t> boxHeight;
  std::string horizontal;
  std::string vertical;
};
// Where the text's top-left corner goes for a text of the given extent.
void PlaceInBox(const TextInBox& box, TextExtent extent, int64_t& x, int64_t& y);

// The font fields a font description leaves behind when a plain setting (face,
// size, height, style, character set) changes it: the description is folded into
// them and dropped.
void FoldDescription(Font& font);

// Opens "text", "load" and "save" as sub-commands of "draw" on an image.
void OpenDrawTextAndFiles(lang::Engine& engine);
// The "text" row alone (DrawText.cpp).
std::span<const lang::SubCommand> TextSubCommands();

}  // namespace gfx
