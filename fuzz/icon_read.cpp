// Fuzz target: arbitrary bytes as an icon file, read at its own size and at a
// requested one. The reader must refuse or decode without reading outside the
// input; a decoded icon must draw into a small image without leaving it.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "gfx/image/IconCodec.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  for (int wanted : {0, 24}) {
    gfx::IconPicture icon;
    std::string error;
    if (!gfx::ReadIcon(bytes, wanted, wanted, icon, error)) {
      if (error.empty()) std::abort();
      continue;
    }
    if (!icon.colour.ok() || icon.colour.bits() != 24 ||
        icon.alpha.size() != static_cast<size_t>(icon.width()) * icon.height())
      std::abort();
    if (wanted && (icon.width() != wanted || icon.height() != wanted)) std::abort();
    gfx::Image target(20, 20, 24);
    gfx::DrawIcon(target, icon, -3, 5);
  }
  return 0;
}
