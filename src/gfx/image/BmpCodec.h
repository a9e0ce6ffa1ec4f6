// BMP files: a reader for every depth the format knows (1, 4, 8, 16, 24, 32 bits;
// uncompressed, RLE8, RLE4 and bit fields; bottom-up and top-down rows; core and
// info headers up to the fifth version) and a writer for every pixel format of
// the image model.
//
// The reader takes its input as hostile: it checks every length against the
// bytes present, refuses sizes beyond the image limits (Image::kMaxDimension,
// Image::kMaxBytes) before allocating, and never reads outside the input.
//
// What a file becomes: 1, 4 and 8 bits keep their depth and palette (entries the
// file does not give are black; indices past them read black); 16 bits with the
// 5-5-5 layout become 15 bits, with 5-6-5 masks 16 bits; 24 bits stay 24; 32 bits
// with the standard layout stay 32; other bit fields are unpacked to 32 bits.
//
// What the writer writes: 1, 4, 8 bits with the image's palette; 15 bits as
// 16-bit 5-5-5 without masks; 16 bits as 16-bit with 5-6-5 bit-field masks; 24 and
// 32 bits uncompressed. Rows bottom-up, a 40-byte info header, 96 dots per inch.
#pragma once
#include <string>
#include <string_view>

#include "gfx/image/Image.h"

namespace gfx {

// Decodes a BMP file held in memory. On failure `error` says why and `image` is
// unchanged.
bool ReadBmp(std::string_view bytes, Image& image, std::string& error);
bool ReadBmpFile(const std::string& path, Image& image, std::string& error);

// Encodes an image as a BMP file in its own pixel format.
std::string WriteBmp(const Image& image);
// False, with the reason, when the file cannot be written.
bool WriteBmpFile(const std::string& path, const Image& image, std::string& error);
inline bool WriteBmpFile(const std::string& path, const Image& image) {
  std::string ignored;
  return WriteBmpFile(path, image, ignored);
}

}  // namespace gfx
