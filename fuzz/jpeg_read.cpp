// Fuzz target: arbitrary bytes as a JPEG file, read at best and at fast quality.
// The reader must refuse or decode without reading outside the input or
// allocating past the image limits; what it decodes must encode again.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "gfx/image/JpegCodec.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  for (bool best : {true, false}) {
    gfx::Image image;
    std::string error;
    if (!gfx::ReadJpeg(bytes, image, error, {best})) {
      if (error.empty() || !image.empty()) std::abort();
      continue;
    }
    if (!image.ok() || image.bits() != 24 || image.empty()) std::abort();
    // Re-encoding is bounded by the image size; keep it to small pictures.
    if (static_cast<int64_t>(image.width()) * image.height() <= 64 * 64) {
      std::string out;
      if (!gfx::WriteJpeg(image, {}, out, error)) std::abort();
      gfx::Image back;
      if (!gfx::ReadJpeg(out, back, error) || back.width() != image.width() || back.height() != image.height())
        std::abort();
    }
  }
  return 0;
}
