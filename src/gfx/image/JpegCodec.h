// JPEG files through libjpeg-turbo: decoding into a 24-bit image (colour,
// greyscale and CMYK files) and encoding an image with a quality and a greyscale
// option.
//
// The decoder takes its input as hostile: library errors end the decoding through
// its error manager (never the process), sizes beyond the image limits
// (Image::kMaxDimension, Image::kMaxBytes) are refused before any pixel buffer is
// allocated, the library's own working memory is capped, and a progressive file
// may hold at most kMaxScans scans. A file cut short decodes as far as it goes
// (the rest is grey), as other programs show it.
#pragma once
#include <string>
#include <string_view>

#include "gfx/image/Image.h"

namespace gfx {

struct JpegReadOptions {
  // Accurate integer transform and smooth chroma upsampling; false takes the
  // fast transform and plain upsampling.
  bool bestQuality = true;
};

struct JpegWriteOptions {
  int quality = 80;        // 1 to 100; other values are clamped
  bool greyscale = false;  // one luminance channel
  // Accurate transform and optimised Huffman tables.
  bool bestQuality = true;
};

inline constexpr int kMaxJpegScans = 1000;

// Decodes a JPEG file held in memory into a 24-bit image. On failure `error` says
// why and `image` is unchanged.
bool ReadJpeg(std::string_view bytes, Image& image, std::string& error, const JpegReadOptions& options = {});
bool ReadJpegFile(const std::string& path, Image& image, std::string& error, const JpegReadOptions& options = {});

// Encodes an image (any pixel format, converted to 24 bits on the way). False for
// an empty image or when the library refuses it.
bool WriteJpeg(const Image& image, const JpegWriteOptions& options, std::string& out, std::string& error);
// False when the image cannot be encoded or the file cannot be written.
bool WriteJpegFile(const std::string& path, const Image& image, const JpegWriteOptions& options, std::string& error);

}  // namespace gfx
