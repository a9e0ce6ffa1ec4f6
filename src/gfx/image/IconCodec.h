// Icon files (.ico): a directory of pictures of several sizes and depths, each a
// device-independent bitmap (1, 4, 8, 24 or 32 bits) followed by a 1-bit mask, or
// a compressed PNG picture. Reading picks the picture that best fits a requested
// size; drawing scales it to that size and lays it over an image through its
// transparency, computing only the pixels that land inside the image.
//
// The reader takes its input as hostile: every directory entry is checked against
// the bytes present, bitmap pixels go through the BMP reader (with its limits),
// and a PNG picture's header must promise a size within the image limits before
// it is decoded. The pixel core holds no PNG decoder: the caller passes one
// (the desktop passes DecodePngPicture of gfx/QtPngPicture.h); without it PNG
// pictures are passed over.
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

// Decodes a PNG picture at its own size into 24-bit colours and opacities, or
// says why not. The reader has checked the signature and that the header's size
// fits the image limits; it checks the result's sizes again.
using PngPictureDecoder = bool (*)(std::string_view png, IconPicture& picture, std::string& error);

// Reads, at its own size, the picture that fits width by height best (the
// smallest difference in size, then the most colours; a size of 0 or less does
// not count in that direction). When the best picture cannot be decoded the next
// one is taken. On failure `error` says why and `icon` is unchanged.
bool ReadIcon(std::string_view bytes, int width, int height, IconPicture& icon, std::string& error,
              PngPictureDecoder png = nullptr);
bool ReadIconFile(const std::string& path, int width, int height, IconPicture& icon, std::string& error,
                  PngPictureDecoder png = nullptr);

// One 32-bit picture with its opacities (alpha empty: fully opaque) as an icon
// file; empty when a side is 0 or above 256 or the opacities do not match.
std::string WriteIcon(const Image& image, const std::vector<uint8_t>& alpha = {});

// Lays the icon, scaled to width by height (nearest pixel; 0 or less keeps its
// own size in that direction), over `target` with its top-left corner at (x, y):
// each pixel blended by its opacity. Only the pixels that land inside the target
// are computed (a huge icon on a small image costs what the image holds); the
// target is not grown.
void DrawIcon(Image& target, const IconPicture& icon, int64_t x, int64_t y, int width = 0, int height = 0);

}  // namespace gfx
