// Fuzz target: arbitrary bytes as an icon file, read for its own size and for a
// requested one, with PNG pictures going through a decoder. The reader must
// refuse with a reason or give a consistent picture without reading outside the
// input; a picture must draw, scaled, into a small image without leaving it.
//
// Built with Qt's PNG decoder (the engine's own) when Qt is found; otherwise a
// stand-in decoder gives a picture of the size the PNG header promises, so the
// directory, the header checks and the drawing of PNG pictures are still reached.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "gfx/image/IconCodec.h"
#ifdef RAZ_FUZZ_QT_PNG
#include "gfx/QtPngPicture.h"
#endif

namespace {

#ifdef RAZ_FUZZ_QT_PNG
constexpr gfx::PngPictureDecoder kDecoder = gfx::DecodePngPicture;
#else
bool StandInPng(std::string_view png, gfx::IconPicture& picture, std::string& error) {
  auto number = [&](size_t at) {
    return static_cast<int>(static_cast<uint8_t>(png[at]) << 24 | static_cast<uint8_t>(png[at + 1]) << 16 |
                            static_cast<uint8_t>(png[at + 2]) << 8 | static_cast<uint8_t>(png[at + 3]));
  };
  const int width = number(16), height = number(20);
  // Large pictures are refused as a real decoder may refuse them; fuzzing stays quick.
  if (static_cast<int64_t>(width) * height > 512 * 512) return error = "stand-in: picture too large", false;
  picture.colour = gfx::Image(width, height, 24);
  picture.alpha.assign(static_cast<size_t>(width) * height, static_cast<uint8_t>(png.back()));
  return true;
}
constexpr gfx::PngPictureDecoder kDecoder = StandInPng;
#endif

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  for (int wanted : {0, 24}) {
    gfx::IconPicture icon;
    std::string error;
    if (!gfx::ReadIcon(bytes, wanted, wanted, icon, error, kDecoder)) {
      if (error.empty() || icon.width() != 0) std::abort();
      continue;
    }
    if (!icon.colour.ok() || icon.colour.bits() != 24 || icon.width() == 0 || icon.height() == 0 ||
        icon.alpha.size() != static_cast<size_t>(icon.width()) * icon.height())
      std::abort();
    for (int bits : {24, 8}) {
      gfx::Image target(20, 20, bits);
      gfx::DrawIcon(target, icon, -3, 5, wanted, wanted);
      gfx::DrawIcon(target, icon, -1000, -1000, 100000, 100000);
      if (target.width() != 20 || target.height() != 20) std::abort();
    }
  }
  return 0;
}
