// Picture files that Qt's image readers and writers handle for the draw command:
// PNG, GIF (first frame) and WebP (when Qt's WebP plugin is installed) are read;
// PNG is written. BMP, JPEG and icons keep their own codecs in gfx/image.
#pragma once
#include <string>

#include "gfx/image/Image.h"

namespace gfx {

// The lower-case extensions (with the dot) this file reads, and the one it writes.
bool IsQtPictureExtension(const std::string& extension);
inline constexpr char kPngExtension[] = ".png";

// Reads the file into a 24-bit image of its own size; opacity is dropped and each
// pixel keeps its stored colour. False with the reader's reason, also when the
// format's plugin is missing.
bool ReadQtPicture(const std::string& path, const std::string& extension, Image& picture, std::string& error);

// Writes the image as PNG (its own colours, opaque); false with the reason.
bool WritePngFile(const std::string& path, const Image& image, std::string& error);

}  // namespace gfx
