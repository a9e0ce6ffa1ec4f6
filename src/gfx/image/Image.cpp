// Image storage: size, limits, growth, pixel access and whole-image copies.
#include "gfx/image/Image.h"

#include <algorithm>
#include <cstring>

#include "gfx/image/Palette.h"

namespace gfx {

bool IsPixelFormat(int bits) {
  return bits == 1 || bits == 4 || bits == 8 || bits == 15 || bits == 16 || bits == 24 || bits == 32;
}

int StorageBits(int bits) { return bits == 15 ? 16 : bits; }

// Whole 32-bit words per row: for example width 3 at 24 bits gives (72 + 31) / 32 = 3 words, so 12
// bytes, and width 3 at 1 bit gives (3 + 31) / 32 = 1 word, so 4 bytes.
size_t RowStride(int width, int bits) {
  return (static_cast<size_t>(width) * static_cast<size_t>(StorageBits(bits)) + 31) / 32 * 4;
}

// Negative and oversized sides are refused before the cast to int. Zero sides pass. For example
// 16384 by 16384 at 32 bits needs 65536 × 16384 bytes, which is above kMaxBytes, so the result is
// false.
bool FitsLimits(int64_t width, int64_t height, int bits) {
  if (width < 0 || height < 0 || width > Image::kMaxDimension || height > Image::kMaxDimension) return false;
  return RowStride(static_cast<int>(width), bits) * static_cast<size_t>(height) <= Image::kMaxBytes;
}

// Format and palette are set before the limit check, so a refused size still leaves a valid format
// and palette with width, height and stride at 0.
Image::Image(int width, int height, int bits) {
  if (!IsPixelFormat(bits)) bits = 24;
  bits_ = bits;
  if (bits <= 8) palette_ = StandardPalette(bits);
  if (!FitsLimits(width, height, bits)) return;
  width_ = width;
  height_ = height;
  stride_ = RowStride(width, bits);
  pixels_.assign(stride_ * static_cast<size_t>(height), 0);
}

// The palette is always resized to exactly 2^bits entries, so the invariant holds whatever the
// length of `entries`; missing entries stay zeroed.
void Image::SetPalette(const std::vector<PaletteEntry>& entries) {
  if (bits_ > 8) return;
  const size_t size = size_t{1} << bits_;
  palette_.assign(size, PaletteEntry{});
  std::copy_n(entries.begin(), std::min(size, entries.size()), palette_.begin());
}

// Nothing is bounds-checked here: x and y must lie inside the image. GetPixel and SetPixel check
// this with Contains. At 1 bit, pixel x sits in byte x/8 at bit 7 - x%8, so x = 0 is the top bit;
// at 4 bits, even x takes the high nibble.
uint32_t Image::GetRaw(int x, int y) const {
  const uint8_t* row = Row(y);
  switch (bits_) {
    case 1: return (row[x >> 3] >> (7 - (x & 7))) & 1;
    case 4: return (row[x >> 1] >> ((x & 1) ? 0 : 4)) & 15;
    case 8: return row[x];
    case 15:
    case 16: return static_cast<uint32_t>(row[2 * x] | row[2 * x + 1] << 8);
    case 24: return static_cast<uint32_t>(row[3 * x] | row[3 * x + 1] << 8 | row[3 * x + 2] << 16);
    default: {
      uint32_t value;
      std::memcpy(&value, row + 4 * static_cast<size_t>(x), 4);
      return value;
    }
  }
}

// Packed formats clear only the pixel's bits and OR in the low bits of raw, leaving neighbours in
// the same byte intact. For example x = 10 at 1 bit writes bit 5 of byte 1.
void Image::SetRaw(int x, int y, uint32_t raw) {
  uint8_t* row = Row(y);
  switch (bits_) {
    case 1: {
      const int shift = 7 - (x & 7);
      row[x >> 3] = static_cast<uint8_t>((row[x >> 3] & ~(1 << shift)) | (raw & 1) << shift);
      break;
    }
    case 4: {
      const int shift = (x & 1) ? 0 : 4;
      row[x >> 1] = static_cast<uint8_t>((row[x >> 1] & ~(15 << shift)) | (raw & 15) << shift);
      break;
    }
    case 8: row[x] = static_cast<uint8_t>(raw); break;
    case 15:
    case 16:
      row[2 * x] = static_cast<uint8_t>(raw);
      row[2 * x + 1] = static_cast<uint8_t>(raw >> 8);
      break;
    case 24:
      row[3 * x] = static_cast<uint8_t>(raw);
      row[3 * x + 1] = static_cast<uint8_t>(raw >> 8);
      row[3 * x + 2] = static_cast<uint8_t>(raw >> 16);
      break;
    default: std::memcpy(row + 4 * static_cast<size_t>(x), &raw, 4); break;
  }
}

Colour Image::GetPixel(int64_t x, int64_t y) const {
  if (!Contains(x, y)) return 0;
  return ColourFromRaw(GetRaw(static_cast<int>(x), static_cast<int>(y)));
}

void Image::SetPixel(int64_t x, int64_t y, Colour colour) {
  if (!Contains(x, y)) return;
  SetRaw(static_cast<int>(x), static_cast<int>(y), RawFromColour(colour));
}

// A new image is built and its fields taken only on success, so a failed limit check changes
// nothing.
bool Image::Resize(int64_t width, int64_t height) {
  if (width == width_ && height == height_) return true;
  if (!FitsLimits(width, height, bits_)) return false;
  Image resized(static_cast<int>(width), static_cast<int>(height), bits_);
  resized.palette_ = palette_;
  const uint32_t black = RawFromColour(0);
  // The new buffer starts zeroed, so a fill is needed only when black is not stored as 0.
  if (black != 0) resized.Fill(0);
  const int keepWidth = std::min(width_, resized.width_);
  const int keepHeight = std::min(height_, resized.height_);
  const int storage = StorageBits(bits_);
  // 1 and 4-bit rows copy pixel by pixel because the kept width need not end on a byte boundary.
  for (int y = 0; y < keepHeight && keepWidth > 0; ++y) {
    if (storage >= 8) {
      std::memcpy(resized.Row(y), Row(y), static_cast<size_t>(keepWidth) * (storage / 8));
    } else {
      for (int x = 0; x < keepWidth; ++x) resized.SetRaw(x, y, GetRaw(x, y));
    }
  }
  width_ = resized.width_;
  height_ = resized.height_;
  stride_ = resized.stride_;
  pixels_ = std::move(resized.pixels_);
  return true;
}

// Sides never shrink: 100 by 50 grown to right 80, bottom 70 becomes 100 by 70.
bool Image::GrowTo(int64_t right, int64_t bottom) {
  const int64_t width = std::max<int64_t>(width_, right);
  const int64_t height = std::max<int64_t>(height_, bottom);
  return Resize(width, height);
}

// Only row 0 is built pixel by pixel; its whole stride, padding included, is then copied into
// every other row.
void Image::Fill(Colour colour) {
  const uint32_t raw = RawFromColour(colour);
  if (height_ == 0 || width_ == 0) return;
  for (int x = 0; x < width_; ++x) SetRaw(x, 0, raw);
  for (int y = 1; y < height_; ++y) std::memcpy(Row(y), Row(0), stride_);
}

void Image::AssignPixels(const Image& other) {
  if (this == &other) return;
  width_ = other.width_;
  height_ = other.height_;
  bits_ = other.bits_;
  stride_ = other.stride_;
  pixels_ = other.pixels_;
  palette_ = other.palette_;
}

}  // namespace gfx
