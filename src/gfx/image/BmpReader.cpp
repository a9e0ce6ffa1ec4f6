// BMP reader. Layout of a file: a 14-byte file header ("BM", file size, two
// reserved words, offset of the pixel data), an info header whose first 4 bytes
// give its size (12 for the core header with 16-bit sizes, 40 and up for the info
// headers), bit-field masks (after a 40-byte header, inside longer ones), the
// palette (3-byte entries after a core header, 4-byte after the others), and the
// pixel rows, bottom-up unless the height is negative.
#include <algorithm>
#include <bit>
#include <vector>

#include "gfx/image/BmpCodec.h"
#include "gfx/image/ImageFiles.h"
#include "gfx/image/LittleEndian.h"

namespace gfx {

namespace {

enum Compression : uint32_t { kRgb = 0, kRle8 = 1, kRle4 = 2, kBitFields = 3, kAlphaBitFields = 6 };

// How many pixels a run-length stream may declare for the bytes it holds. A run
// codes at most 255 pixels in 2 bytes; line ends and moves skip blank areas for a
// little more, so twice that density plus a small image of any content is the
// most a real file needs. Anything beyond is a few bytes asking for a huge image.
constexpr uint64_t kRlePixelsPerByte = 256;
constexpr uint64_t kRleFreePixels = uint64_t{1} << 20;

// Bounds-checked little-endian reads over the input.
class Bytes {
 public:
  explicit Bytes(std::string_view data) : data_(data) {}
  size_t size() const { return data_.size(); }
  bool Has(size_t at, size_t count) const { return at <= data_.size() && count <= data_.size() - at; }
  uint8_t U8(size_t at) const { return static_cast<uint8_t>(data_[at]); }
  uint32_t U16(size_t at) const { return gfx::U16(data_, at); }
  uint32_t U32(size_t at) const { return gfx::U32(data_, at); }
  const uint8_t* At(size_t at) const { return reinterpret_cast<const uint8_t*>(data_.data()) + at; }

 private:
  std::string_view data_;
};

struct Header {
  int64_t width = 0;
  int64_t height = 0;  // negative: rows top-down
  int bits = 0;
  uint32_t compression = kRgb;
  uint32_t coloursUsed = 0;
  uint32_t masks[3] = {0, 0, 0};  // red, green, blue
  bool core = false;
  size_t tableStart = 0;  // where the palette (or the masks of a 40-byte header) begins
};

// A colour channel of a bit-field pixel, widened to 8 bits.
struct Channel {
  uint32_t mask = 0;
  int shift = 0;
  int width = 0;
  explicit Channel(uint32_t m) : mask(m) {
    if (m == 0) return;
    shift = std::countr_zero(m);
    width = std::min(std::popcount(m), 32 - shift);
  }
  uint8_t Value(uint32_t pixel) const {
    if (width == 0) return 0;
    uint32_t v = (pixel & mask) >> shift;
    if (width >= 8) return static_cast<uint8_t>(v >> (width - 8));
    uint32_t wide = 0;
    for (int filled = 0; filled < 8; filled += width) wide = (wide << width) | v;
    return static_cast<uint8_t>(wide >> (((8 + width - 1) / width) * width - 8));
  }
};

bool ReadHeader(const Bytes& in, Header& h, std::string& error) {
  if (!in.Has(0, 18) || in.U8(0) != 'B' || in.U8(1) != 'M') return error = "not a BMP file", false;
  const uint32_t size = in.U32(14);
  if (size == 12) {
    if (!in.Has(14, 12)) return error = "truncated BMP header", false;
    h.core = true;
    h.width = in.U16(18);
    h.height = static_cast<int16_t>(in.U16(20));
    h.bits = static_cast<int>(in.U16(24));
  } else if (size >= 40 && size <= 124) {
    if (!in.Has(14, size)) return error = "truncated BMP header", false;
    h.width = static_cast<int32_t>(in.U32(18));
    h.height = static_cast<int32_t>(in.U32(22));
    h.bits = static_cast<int>(in.U16(28));
    h.compression = in.U32(30);
    h.coloursUsed = in.U32(46);
    if (size >= 52) h.masks[0] = in.U32(54), h.masks[1] = in.U32(58), h.masks[2] = in.U32(62);
  } else {
    return error = "unsupported BMP header", false;
  }
  h.tableStart = 14 + size;
  if (h.width < 0 || h.height == INT32_MIN) return error = "invalid BMP size", false;
  const int64_t rows = h.height < 0 ? -h.height : h.height;
  const int storageBits = h.bits == 15 ? 0 : h.bits;
  const bool depthOk = storageBits == 1 || storageBits == 4 || storageBits == 8 || storageBits == 16 ||
                       storageBits == 24 || storageBits == 32;
  if (!depthOk) return error = "unsupported BMP depth", false;
  const bool compressionOk = h.compression == kRgb || (h.compression == kRle8 && h.bits == 8) ||
                             (h.compression == kRle4 && h.bits == 4) ||
                             ((h.compression == kBitFields || h.compression == kAlphaBitFields) &&
                              (h.bits == 16 || h.bits == 32));
  if (!compressionOk) return error = "unsupported BMP compression", false;
  if ((h.compression == kRle8 || h.compression == kRle4) && h.height < 0)
    return error = "invalid BMP size", false;
  if (!FitsLimits(h.width, rows, h.bits == 16 ? 16 : h.bits)) return error = "BMP image too large", false;
  if ((h.compression == kBitFields || h.compression == kAlphaBitFields) && size < 52) {
    if (!in.Has(h.tableStart, 12)) return error = "truncated BMP header", false;
    h.masks[0] = in.U32(h.tableStart), h.masks[1] = in.U32(h.tableStart + 4), h.masks[2] = in.U32(h.tableStart + 8);
    h.tableStart += h.compression == kAlphaBitFields ? 16 : 12;
  }
  return true;
}

bool ReadPalette(const Bytes& in, const Header& h, std::vector<PaletteEntry>& palette, std::string& error) {
  const uint32_t capacity = 1u << h.bits;
  const uint32_t count = h.coloursUsed == 0 || h.coloursUsed > capacity ? capacity : h.coloursUsed;
  const size_t entrySize = h.core ? 3 : 4;
  // Files that declare a full palette but hold fewer entries before the pixels
  // are common; take what is there, at least one entry.
  size_t available = count;
  if (!in.Has(h.tableStart, count * entrySize)) {
    available = in.size() > h.tableStart ? (in.size() - h.tableStart) / entrySize : 0;
    if (available == 0) return error = "truncated BMP palette", false;
  }
  for (size_t i = 0; i < available && i < count; ++i) {
    const size_t at = h.tableStart + i * entrySize;
    palette.push_back(PaletteEntry{in.U8(at), in.U8(at + 1), in.U8(at + 2), 0});
  }
  return true;
}

// Run-length coded rows (8 or 4 bits per pixel) into `image`, bottom-up. Pixels
// the stream leaves out keep index 0; runs past a row's end are cut. A stream
// without its end marker ends where the data does.
void DecodeRle(const Bytes& in, size_t at, Image& image, bool four) {
  const int width = image.width(), height = image.height();
  int x = 0, row = 0;  // row counts from the bottom
  auto put = [&](uint32_t index) {
    if (x < width && row < height) image.SetRaw(x, height - 1 - row, index);
    ++x;
  };
  while (in.Has(at, 2) && row < height) {
    const uint32_t count = in.U8(at), value = in.U8(at + 1);
    at += 2;
    if (count > 0) {
      for (uint32_t i = 0; i < count; ++i) put(four ? ((i & 1) ? value & 15 : value >> 4) : value);
      continue;
    }
    if (value == 0) {  // end of line
      x = 0, ++row;
    } else if (value == 1) {  // end of bitmap
      break;
    } else if (value == 2) {  // move right and up
      if (!in.Has(at, 2)) break;
      x += in.U8(at), row += in.U8(at + 1);
      at += 2;
    } else {  // `value` literal pixels, padded to a 16-bit boundary
      const size_t bytes = four ? (value + 1) / 2 : value;
      if (!in.Has(at, bytes)) break;
      for (uint32_t i = 0; i < value; ++i) {
        const uint8_t byte = in.U8(at + (four ? i / 2 : i));
        put(four ? ((i & 1) ? byte & 15 : byte >> 4) : byte);
      }
      at += (bytes + 1) & ~size_t{1};
    }
  }
}

// Uncompressed rows in the file's own depth; bit fields are unpacked or copied.
// The caller has checked that all rows are present.
void DecodeRows(const Bytes& in, size_t at, const Header& h, Image& image) {
  const int width = image.width(), height = image.height();
  const size_t fileStride = RowStride(width, h.bits);
  const Channel red(h.masks[0]), green(h.masks[1]), blue(h.masks[2]);
  const bool fields = h.compression == kBitFields || h.compression == kAlphaBitFields;
  const bool standard32 = h.masks[0] == 0xFF0000 && h.masks[1] == 0xFF00 && h.masks[2] == 0xFF;
  const bool unpack = (h.bits == 16 && image.bits() == 32) || (h.bits == 32 && fields && !standard32);
  for (int i = 0; i < height; ++i) {
    const uint8_t* from = in.At(at + fileStride * static_cast<size_t>(i));
    uint8_t* to = image.Row(h.height < 0 ? i : height - 1 - i);
    if (!unpack) {
      std::copy_n(from, std::min(fileStride, image.stride()), to);
      continue;
    }
    const int bytes = h.bits / 8;
    for (int x = 0; x < width; ++x) {
      uint32_t pixel = 0;
      for (int b = 0; b < bytes; ++b) pixel |= static_cast<uint32_t>(from[x * bytes + b]) << (8 * b);
      to[4 * x] = blue.Value(pixel), to[4 * x + 1] = green.Value(pixel), to[4 * x + 2] = red.Value(pixel);
      to[4 * x + 3] = 0;
    }
  }
}

// The image format a file's pixels land in.
int TargetBits(const Header& h) {
  if (h.bits != 16) {
    return h.bits;
  }
  if (h.compression == kRgb) return 15;
  if (h.masks[0] == 0x7C00 && h.masks[1] == 0x03E0 && h.masks[2] == 0x001F) return 15;
  if (h.masks[0] == 0xF800 && h.masks[1] == 0x07E0 && h.masks[2] == 0x001F) return 16;
  return 32;
}

}  // namespace

bool ReadBmp(std::string_view bytes, Image& image, std::string& error) {
  const Bytes in(bytes);
  Header h;
  if (!ReadHeader(in, h, error)) return false;
  std::vector<PaletteEntry> palette;
  if (h.bits <= 8 && !ReadPalette(in, h, palette, error)) return false;
  size_t offset = in.U32(10);
  if (offset == 0 || offset < h.tableStart) offset = h.tableStart + palette.size() * (h.core ? 3 : 4);
  if (!in.Has(offset, 0)) return error = "truncated BMP pixel data", false;

  // The pixel data must be able to fill the image before the image is made: a
  // short file never costs a full-size allocation.
  const int64_t rows = h.height < 0 ? -h.height : h.height;
  const uint64_t available = in.size() - offset;
  const bool runLength = h.compression == kRle8 || h.compression == kRle4;
  if (runLength && static_cast<uint64_t>(h.width) * rows > kRleFreePixels + kRlePixelsPerByte * available)
    return error = "BMP run-length data too short for its size", false;
  if (!runLength && available < RowStride(static_cast<int>(h.width), h.bits) * static_cast<uint64_t>(rows))
    return error = "truncated BMP pixel data", false;

  Image decoded(static_cast<int>(h.width), static_cast<int>(rows), TargetBits(h));
  if (!decoded.ok()) return error = "BMP image too large", false;
  if (h.bits <= 8) decoded.SetPalette(palette);
  if (runLength) {
    DecodeRle(in, offset, decoded, h.compression == kRle4);
  } else {
    DecodeRows(in, offset, h, decoded);
  }
  DrawingSurface surface = image.surface();
  image = std::move(decoded);
  image.surface() = surface;
  return true;
}

bool ReadBmpFile(const std::string& path, Image& image, std::string& error) {
  // The largest sensible file: a full-size image plus headers and a palette.
  std::string bytes;
  return ReadWholeFile(path, Image::kMaxBytes + (1u << 20), "BMP image too large", bytes, error) &&
         ReadBmp(bytes, image, error);
}

}  // namespace gfx
