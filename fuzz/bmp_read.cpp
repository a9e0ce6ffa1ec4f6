// Fuzz target: arbitrary bytes as a BMP file. The reader must refuse or decode
// without reading outside the input or allocating past the image limits, and
// what it decodes must survive our writer and reader unchanged.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "gfx/image/BmpCodec.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  gfx::Image image;
  std::string error;
  if (!gfx::ReadBmp(std::string_view(reinterpret_cast<const char*>(data), size), image, error)) {
    if (error.empty()) std::abort();
    return 0;
  }
  if (!image.ok() || image.width() > gfx::Image::kMaxDimension || image.height() > gfx::Image::kMaxDimension)
    std::abort();
  gfx::Image back;
  if (!gfx::ReadBmp(gfx::WriteBmp(image), back, error)) std::abort();
  if (back.bits() != image.bits() || back.width() != image.width() || back.height() != image.height()) std::abort();
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if (back.GetRaw(x, y) != image.GetRaw(x, y)) std::abort();
  return 0;
}
