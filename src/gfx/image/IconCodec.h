// Icon files (.ico): a directory of pictures of several sizes and depths, each a
// device-independent bitmap (1, 4, 8, 24 or 32 bits) followed by a 1-bit mask, or
// a compressed PNG picture. Reading picks the picture that best fits a requested
// size and scales it to that size; drawing lays it over an image through its
// transparency.
//
// The reader takes its input as hostile: every directory entry is checked against
// the bytes present, the pixel data goes through the BMP reader (with its limits)
// and the requested size must stay within the image limits. Pictures stored as
// PNG are not decoded here (the reader passes over them and says so when no other
// picture is left).
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "gfx/image/Image.h"

namespace gfx {

// An icon ready to draw: 24-bit colours and one opacity (0 to 255) per pixel,
// row by row.
struct IconPicture {
  Image colour;
  std::vector<uint8_t> alpha;
  int width() const { return colour.width(); }
  int height() const { return colour.height(); }
};

// Reads the picture that fits width by height best (the smallest difference in
// size, then the most colours) and scales it to that size (nearest pixel). A
// size of 0 or less keeps the chosen picture's own size in that direction. On
// failure `error` says why and `icon` is unchanged.
bool ReadIcon(std::string_view bytes, int width, int height, IconPicture& icon, std::string& error);
bool ReadIconFile(const std::string& path, int width, int height, IconPicture& icon, std::string& error);

// One 32-bit picture with its opacities (alpha empty: fully opaque) as an icon
// file; empty when a side is 0 or above 256 or the opacities do not match.
std::string WriteIcon(const Image& image, const std::vector<uint8_t>& alpha = {});

// Lays the icon over `target` with its top-left corner at (x, y): each pixel
// blended by its opacity. The target is not grown; what falls outside is cut.
void DrawIcon(Image& target, const IconPicture& icon, int64_t x, int64_t y);

}  // namespace gfx
