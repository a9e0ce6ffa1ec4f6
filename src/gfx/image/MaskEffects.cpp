// Translucent fill and brush mask: a colour blended onto a 24-bit image, by one
// strength over a rectangle or through one channel of a mask image.
#include "gfx/image/EffectsCommon.h"

namespace gfx {

using namespace effects;

namespace {

// The range [begin, end) of offsets i in 0..count-1 for which both start + i and
// otherStart + i lie in their images (heights or widths `size` and `otherSize`).
struct Span {
  int64_t begin, end;
};
Span Overlap(int64_t count, int64_t start, int64_t size, int64_t otherStart, int64_t otherSize) {
  const int64_t begin = std::max<int64_t>({0, -start, -otherStart});
  const int64_t end = std::min<int64_t>({count, size - start, otherSize - otherStart});
  return {begin, std::max(begin, end)};
}

}  // namespace

void TranslucentFill(Image& target, Rect area, Colour colour, int32_t percent) {
  if (target.width() < area.x || target.height() < area.y) return;
  if (!target.SetFormat(24)) return;  // too large for 24 bits
  // A negative corner moves to 0 without shortening the rectangle.
  if (area.x < 0) area.x = 0;
  if (area.y < 0) area.y = 0;
  if (static_cast<int64_t>(area.x) + area.width > target.width()) area.width = target.width() - area.x;
  if (static_cast<int64_t>(area.y) + area.height > target.height()) area.height = target.height() - area.y;
  const BlendTable table(percent);
  const uint8_t bytes[3] = {static_cast<uint8_t>(BlueOf(colour)), static_cast<uint8_t>(GreenOf(colour)),
                            static_cast<uint8_t>(RedOf(colour))};
  for (int32_t y = area.y; y < area.y + area.height; ++y) {
    uint8_t* pixel = target.Row(y) + 3 * static_cast<size_t>(area.x);
    for (int32_t x = 0; x < area.width; ++x, pixel += 3)
      for (int k = 0; k < 3; ++k) pixel[k] = table.Blend(pixel[k], bytes[k]);
  }
}

void BrushMask(Image& mask, const Rect& from, Image& target, int32_t toX, int32_t toY, Colour colour,
               int32_t percent, int channel) {
  if (!mask.SetFormat(24) || !target.SetFormat(24)) return;  // too large for 24 bits
  mask.GrowTo(static_cast<int64_t>(from.x) + from.width, static_cast<int64_t>(from.y) + from.height);
  target.GrowTo(static_cast<int64_t>(toX) + from.width, static_cast<int64_t>(toY) + from.height);
  if (channel < 0 || channel > 2) channel = 2;

  // g = F × (m × 100 / 255) / 100 for every mask byte m.
  int32_t strength[256];
  for (int m = 0; m < 256; ++m) strength[m] = Div32(Wrap32(static_cast<int64_t>(percent) * (m * 100 / 255)), 100);
  const int colourBytes[3] = {BlueOf(colour), GreenOf(colour), RedOf(colour)};

  // Rows and columns where mask or target would be left are skipped (negative
  // positions included).
  const Span rows = Overlap(from.height, from.y, mask.height(), toY, target.height());
  const Span columns = Overlap(from.width, from.x, mask.width(), toX, target.width());
  for (int64_t i = rows.begin; i < rows.end; ++i) {
    const uint8_t* maskRow = mask.Row(static_cast<int>(from.y + i));
    uint8_t* targetRow = target.Row(static_cast<int>(toY + i));
    for (int64_t j = columns.begin; j < columns.end; ++j) {
      const int32_t g = strength[maskRow[3 * (from.x + j) + channel]];
      uint8_t* pixel = targetRow + 3 * (toX + j);
      for (int k = 0; k < 3; ++k)
        pixel[k] = static_cast<uint8_t>(pixel[k] + MulDiv32(g, colourBytes[k] - pixel[k], 100));
    }
  }
}

}  // namespace gfx
