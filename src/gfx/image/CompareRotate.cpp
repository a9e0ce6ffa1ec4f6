// Image comparison (the collision test of scripts) and the quarter-turn rotation.
#include "gfx/image/EffectsCommon.h"

namespace gfx {

using namespace effects;

Comparison CompareImages(Image& image, const Rect& area, Image& other, int32_t otherX, int32_t otherY,
                         Colour ignored) {
  // Both images are converted to 24 bits so that pixels compare as three bytes. If either
  // conversion fails, the default Comparison is returned, as when nothing differs.
  if (!image.SetFormat(24) || !other.SetFormat(24)) return Comparison{};  // too large for 24 bits
  other.GrowTo(static_cast<int64_t>(otherX) + area.width, static_cast<int64_t>(otherY) + area.height);
  // The limits may refuse growth, but the clipping below bounds every row and column by the sizes
  // the images actually have.
  image.GrowTo(static_cast<int64_t>(area.x) + area.width, static_cast<int64_t>(area.y) + area.height);
  // The key is laid out in stored byte order (blue, green, red) to match the pixel bytes.
  const uint8_t key[3] = {static_cast<uint8_t>(BlueOf(ignored)), static_cast<uint8_t>(GreenOf(ignored)),
                          static_cast<uint8_t>(RedOf(ignored))};
  // Rows and columns outside either image (negative positions included) are not compared.
  const int64_t rowBegin = std::max<int64_t>({0, -static_cast<int64_t>(area.y), -static_cast<int64_t>(otherY)});
  // The compared rows are clipped to all three limits. For example, area.y = -2, otherY = 0 and
  // height 10 start at i = 2; the end is the smallest of 10, image height + 2 and other's height.
  const int64_t rowEnd = std::min<int64_t>(
      {area.height, image.height() - static_cast<int64_t>(area.y), other.height() - static_cast<int64_t>(otherY)});
  const int64_t columnBegin =
      std::max<int64_t>({0, -static_cast<int64_t>(area.x), -static_cast<int64_t>(otherX)});
  const int64_t columnEnd = std::min<int64_t>(
      {area.width, image.width() - static_cast<int64_t>(area.x), other.width() - static_cast<int64_t>(otherX)});
  for (int64_t i = rowBegin; i < rowEnd; ++i) {
    const uint8_t* imageRow = image.Row(static_cast<int>(area.y + i));
    const uint8_t* otherRow = other.Row(static_cast<int>(otherY + i));
    for (int64_t j = columnBegin; j < columnEnd; ++j) {
      const uint8_t* b = otherRow + 3 * (otherX + j);
      // A pixel of `other` in the ignored colour never counts as a difference, whatever `image`
      // holds there.
      if (b[0] == key[0] && b[1] == key[1] && b[2] == key[2]) continue;
      const uint8_t* a = imageRow + 3 * (area.x + j);
      // The first difference in row-major order ends the scan. It returns image's colour there and
      // the column and row relative to the area.
      if (a[0] != b[0] || a[1] != b[1] || a[2] != b[2])
        return Comparison{static_cast<int32_t>(MakeColour(a[2], a[1], a[0])), static_cast<int32_t>(j),
                          static_cast<int32_t>(i)};
    }
  }
  return Comparison{};
}

void RotateQuarter(Image& source, Image& target, bool clockwise) {
  Image copy;
  const Image* from = &source;
  // Rotating in place first copies the pixels, because the target is resized and overwritten while
  // they are still being read.
  if (&source == &target) {
    copy.AssignPixels(source);
    from = &copy;
  }
  // The target's width and height are the source's height and width.
  target.GrowTo(from->height(), from->width());
  const bool converted = from == &source ? source.SetFormat(32) : copy.SetFormat(32);
  if (!converted || !target.SetFormat(32)) return;  // too large for 32 bits
  const int width = std::min(from->width(), static_cast<int>(kCounterEnd));
  const int height = std::min(from->height(), static_cast<int>(kCounterEnd));
  if (target.width() < height || target.height() < width) return;  // growth refused by the limits
  for (int r = 0; r < height; ++r) {
    const uint8_t* row = from->Row(r);
    for (int c = 0; c < width; ++c) {
      // Counter-clockwise: T(r, c) = S(width - 1 - c, r); clockwise: T(height - 1 - r, c) = S(c, r).
      const uint32_t pixel = Load32(row + 4 * static_cast<size_t>(clockwise ? c : from->width() - 1 - c));
      // Clockwise, source row r lands in column height - 1 - r; with height 3, r = 0 goes to
      // column 2.
      const int x = clockwise ? from->height() - 1 - r : r;
      Store32(target.Row(c) + 4 * static_cast<size_t>(x), pixel);
    }
  }
}

}  // namespace gfx
