// The engine's raster image: width by height pixels in one of seven pixel formats,
// rows top-down in one buffer, each row padded to a multiple of 4 bytes, and the
// drawing surface state (pen, brush, font, copy mode, pen position) that belongs
// to the image.
//
// Invariant: pixels_.size() == stride_ * height_, stride_ == RowStride(width_, bits_),
// and for the palette formats (1, 4, 8 bits) palette_ holds exactly 2^bits entries;
// for the other formats it is empty. Row 0 is the top row. Width and height never
// exceed kMaxDimension, and the buffer never exceeds kMaxBytes.
//
// Rows are 4-byte aligned in an allocation aligned for any scalar, so a painter
// can wrap them in place (24 bits as B,G,R bytes; 32 bits as 0xXXRRGGBB words).
//
// Byte order of a pixel:
//   1, 4 bits  palette index, leftmost pixel in the most significant bits of a byte
//   8 bits     palette index
//   15 bits    16-bit little-endian word: blue bits 0-4, green 5-9, red 10-14
//   16 bits    16-bit little-endian word: blue bits 0-4, green 5-10, red 11-15
//   24 bits    blue, green, red
//   32 bits    blue, green, red, unused (written 0 by conversions)
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "gfx/image/Colour.h"
#include "gfx/image/DrawingSurface.h"

namespace gfx {

// One palette entry, stored as the file formats store it.
struct PaletteEntry {
  uint8_t blue = 0, green = 0, red = 0, unused = 0;
  bool operator==(const PaletteEntry&) const = default;
};

// True for 1, 4, 8, 15, 16, 24 and 32.
bool IsPixelFormat(int bits);
// Bytes of one row: width × storage bits rounded up to a multiple of 32 bits
// (15-bit pixels take 16 bits of storage).
size_t RowStride(int width, int bits);
// Bits one pixel occupies in a row.
int StorageBits(int bits);

class Image {
 public:
  static constexpr int kMaxDimension = 16384;
  static constexpr size_t kMaxBytes = size_t{256} << 20;

  // An empty (0 by 0) image at 24 bits per pixel.
  Image() = default;
  // A black image; sizes beyond the limits give an empty image (check ok()).
  Image(int width, int height, int bits = 24);

  int width() const { return width_; }
  int height() const { return height_; }
  int bits() const { return bits_; }
  size_t stride() const { return stride_; }
  bool empty() const { return width_ == 0 || height_ == 0; }

  uint8_t* Row(int y) { return pixels_.data() + static_cast<size_t>(y) * stride_; }
  const uint8_t* Row(int y) const { return pixels_.data() + static_cast<size_t>(y) * stride_; }
  uint8_t* data() { return pixels_.data(); }
  const uint8_t* data() const { return pixels_.data(); }

  bool Contains(int64_t x, int64_t y) const { return x >= 0 && y >= 0 && x < width_ && y < height_; }

  // Palette of the palette formats (2, 16 or 256 entries); empty otherwise.
  const std::vector<PaletteEntry>& palette() const { return palette_; }
  // Replaces the palette; entries beyond 2^bits are ignored, missing ones are black.
  void SetPalette(const std::vector<PaletteEntry>& entries);

  // The colour of a pixel; 0 outside the image.
  Colour GetPixel(int64_t x, int64_t y) const;
  // Sets a pixel to a colour (the nearest palette entry in the palette formats);
  // outside the image nothing happens.
  void SetPixel(int64_t x, int64_t y, Colour colour);
  // The stored value of a pixel (index, 16-bit word or 24/32-bit value) and back.
  uint32_t GetRaw(int x, int y) const;
  void SetRaw(int x, int y, uint32_t raw);
  // The stored value that represents a colour in this image's format.
  uint32_t RawFromColour(Colour colour) const;
  Colour ColourFromRaw(uint32_t raw) const;

  // New size; pixels keep their place, the added area is black (in the palette
  // formats the entry nearest to black). False, and nothing changes, when the size
  // is negative or beyond kMaxDimension / kMaxBytes.
  bool Resize(int64_t width, int64_t height);
  // The growth rule: width and height become at least right and bottom. False
  // when the image would exceed the limits (it then keeps its size).
  bool GrowTo(int64_t right, int64_t bottom);
  // Converts the pixels to another format (1, 4, 8, 15, 16, 24 or 32); another
  // value changes nothing. True when the image now has that format (false also
  // when the converted pixels would exceed kMaxBytes: the image stays as it was).
  // See PixelFormats.cpp for the exact rules.
  bool SetFormat(int bits);
  void Fill(Colour colour);

  // Copies size, format, palette and pixels of another image; the drawing
  // surface stays this image's own.
  void AssignPixels(const Image& other);

  DrawingSurface& surface() { return surface_; }
  const DrawingSurface& surface() const { return surface_; }

  // True when the image holds what its sizes promise (false only after a
  // constructor asked for more than the limits allow).
  bool ok() const { return pixels_.size() == stride_ * static_cast<size_t>(height_); }

 private:
  int width_ = 0;
  int height_ = 0;
  int bits_ = 24;
  size_t stride_ = 0;
  std::vector<uint8_t> pixels_;
  std::vector<PaletteEntry> palette_;
  DrawingSurface surface_;
};

// True when an image of that size and format stays within the limits.
bool FitsLimits(int64_t width, int64_t height, int bits);

}  // namespace gfx
