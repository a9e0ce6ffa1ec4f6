// BMP writer: a file header, a 40-byte info header, the masks of 16-bit 5-6-5
// pixels or the palette, then the rows bottom-up.
#include "gfx/image/BmpCodec.h"
#include "gfx/image/ImageFiles.h"
#include "gfx/image/LittleEndian.h"

namespace gfx {

namespace {

// The "BM" signature and the three 32-bit fields written just below add up to 14 bytes (2 + 4 + 4
// + 4).
constexpr uint32_t kFileHeaderSize = 14;
constexpr uint32_t kInfoHeaderSize = 40;
constexpr uint32_t kRgb = 0;
constexpr uint32_t kBitFields = 3;
constexpr int32_t kPixelsPerMetre = 3780;  // 96 dots per inch

}  // namespace

std::string WriteBmp(const Image& image) {
  const int bits = image.bits();
  // Only 16-bit images get the three 5-6-5 masks and bit-field compression; every other depth is
  // written as plain RGB.
  const bool masks = bits == 16;
  // Depths up to 8 bits declare a full palette of 2^bits colours; for example, 8 bits gives 256
  // entries. Deeper images declare 0 colours and have no table.
  const uint32_t colours = bits <= 8 ? 1u << bits : 0;
  const uint32_t tableSize = masks ? 12 : colours * 4;
  // Pixel data starts after both headers and the table; for 8 bits that is 14 + 40 + 256 × 4 =
  // 1078.
  const uint32_t offset = kFileHeaderSize + kInfoHeaderSize + tableSize;
  const size_t stride = image.stride();
  // Rows are copied with the image's own stride, so the pixel size is stride × height, narrowed to
  // 32 bits.
  const uint32_t imageSize = static_cast<uint32_t>(stride * static_cast<size_t>(image.height()));

  std::string out;
  out.reserve(offset + imageSize);
  out += "BM";
  Put32(out, offset + imageSize);
  // This single zero fills both 16-bit reserved fields.
  Put32(out, 0);
  Put32(out, offset);

  Put32(out, kInfoHeaderSize);
  Put32(out, static_cast<uint32_t>(image.width()));
  // A positive height marks the rows as stored bottom-up, which is the order the loop below writes
  // them.
  Put32(out, static_cast<uint32_t>(image.height()));
  Put16(out, 1);
  Put16(out, static_cast<uint32_t>(StorageBits(bits)));
  Put32(out, masks ? kBitFields : kRgb);
  Put32(out, imageSize);
  Put32(out, kPixelsPerMetre);
  Put32(out, kPixelsPerMetre);
  Put32(out, colours);
  // A count of 0 important colours means every colour is important.
  Put32(out, 0);

  if (masks) {
    Put32(out, 0xF800);
    Put32(out, 0x07E0);
    Put32(out, 0x001F);
  }
  for (const PaletteEntry& entry : image.palette()) {
    out += static_cast<char>(entry.blue);
    out += static_cast<char>(entry.green);
    out += static_cast<char>(entry.red);
    out += '\0';
  }
  // The loop walks from the last row up to row 0. A zero stride starts it at -1, so no rows are
  // appended.
  for (int y = stride > 0 ? image.height() - 1 : -1; y >= 0; --y)
    out.append(reinterpret_cast<const char*>(image.Row(y)), stride);
  return out;
}

bool WriteBmpFile(const std::string& path, const Image& image, std::string& error) {
  return WriteWholeFile(path, WriteBmp(image), error);
}

}  // namespace gfx
