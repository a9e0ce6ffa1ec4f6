// Copy modes on pixel rows and the "copyfrom" choice between the three copies.
#include "gfx/image/RasterCopy.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "gfx/image/Palette.h"

namespace gfx {

namespace {

// A copy mode's script name and its raster operation code. ApplyRasterOperation reads only bits 16
// to 23 of the code.
struct CopyMode {
  std::string_view name;
  uint32_t code;
};

// Each is the raster operation of the same name; the third byte is the truth table.
constexpr CopyMode kCopyModes[] = {
    {"dstinvert", 0x00550009},    // NOT destination
    {"mergecopy", 0x00C000CA},    // source AND pattern
    {"mergepaint", 0x00BB0226},   // NOT source OR destination
    {"notsrccopy", 0x00330008},   // NOT source
    {"notsrcerase", 0x001100A6},  // NOT (source OR destination)
    {"patcopy", 0x00F00021},      // pattern
    {"patinvert", 0x005A0049},    // pattern XOR destination
    {"srcand", 0x008800C6},       // source AND destination
    {"srccopy", 0x00CC0020},      // source
    {"srcerase", 0x00440328},     // source AND NOT destination
    {"srcinvert", 0x00660046},    // source XOR destination
};

// The source rectangle's pixels as stored values of the target's format.
class SourceReader {
 public:
  // same_ holds only when both the format and the palette match. Then stored values pass through
  // untouched. Otherwise each value goes to a colour and back, so a palette target gets its
  // nearest entry, and matcher_ remembers answers for the whole copy.
  SourceReader(const Image& source, const Image& target)
      : source_(source), target_(target), matcher_(target.palette()),
        same_(source.bits() == target.bits() && source.palette() == target.palette()) {}
  uint32_t Raw(int x, int y) {
    const uint32_t raw = source_.GetRaw(x, y);
    if (same_) return raw;
    const Colour colour = source_.ColourFromRaw(raw);
    return target_.bits() <= 8 ? matcher_.Nearest(colour) : target_.RawFromColour(colour);
  }
  bool same() const { return same_; }

 private:
  const Image& source_;
  const Image& target_;
  PaletteMatcher matcher_;
  bool same_;
};

}  // namespace

std::optional<uint32_t> CopyModeCode(std::string_view name) {
  for (const CopyMode& mode : kCopyModes)
    if (mode.name == name) return mode.code;
  return std::nullopt;
}

uint32_t ApplyRasterOperation(uint32_t code, uint32_t pattern, uint32_t source, uint32_t destination) {
  // Each set bit of the table adds the term of its index. For srcand the table 0x88 sets bits 3
  // and 7, giving (~p & s & d) | (p & s & d) = s & d. All 32 bits are worked at once, so a
  // complement also sets bits above the stored value's width.
  const uint32_t table = (code >> 16) & 0xFF;
  uint32_t result = 0;
  for (int index = 0; index < 8; ++index) {
    if (!(table >> index & 1)) continue;
    result |= ((index & 4) ? pattern : ~pattern) & ((index & 2) ? source : ~source) &
              ((index & 1) ? destination : ~destination);
  }
  return result;
}

void PlainCopy(const Image& source, const Rect& from, Image& target, int32_t toX, int32_t toY) {
  // When one image is both source and target, the copy reads from a buffer of the source's pixels.
  // This way a destination row written earlier is never read back as source where the rectangles
  // overlap.
  if (&source == &target) {
    Image buffer;
    buffer.AssignPixels(source);
    PlainCopy(buffer, from, target, toX, toY);
    return;
  }
  // Clip to both images.
  const int64_t left = std::max<int64_t>({0, -static_cast<int64_t>(from.x), -static_cast<int64_t>(toX)});
  const int64_t top = std::max<int64_t>({0, -static_cast<int64_t>(from.y), -static_cast<int64_t>(toY)});
  const int64_t right = std::min<int64_t>(
      {from.width, source.width() - static_cast<int64_t>(from.x), target.width() - static_cast<int64_t>(toX)});
  const int64_t bottom = std::min<int64_t>(
      {from.height, source.height() - static_cast<int64_t>(from.y), target.height() - static_cast<int64_t>(toY)});
  if (right <= left || bottom <= top) return;

  const uint32_t code = target.surface().copyMode;
  SourceReader reader(source, target);
  const int storage = StorageBits(target.bits());
  // The row-wise byte copy needs plain srccopy, identical stored values and whole-byte pixels.
  // Formats stored below 8 bits share bytes between pixels, so they go through the per-pixel loop.
  if (code == kSrcCopy && reader.same() && storage >= 8) {
    const size_t bytes = static_cast<size_t>(right - left) * (storage / 8);
    for (int64_t i = top; i < bottom; ++i)
      std::memcpy(target.Row(static_cast<int>(toY + i)) + (toX + left) * (storage / 8),
                  source.Row(static_cast<int>(from.y + i)) + (from.x + left) * (storage / 8), bytes);
    return;
  }
  // Cuts the result to the stored width: an 8-bit target gets 0xFF and a 15-bit one 0x7FFF. The
  // 32-bit case is spelled out because shifting 1u by 32 is undefined.
  const uint32_t mask = target.bits() == 15 ? 0x7FFFu : storage == 32 ? 0xFFFFFFFFu : (1u << storage) - 1;
  // The pattern is the brush colour as a stored value of the target, which for palette formats is
  // the nearest entry.
  const uint32_t pattern = target.RawFromColour(target.surface().brush.colour);
  for (int64_t i = top; i < bottom; ++i) {
    const int sy = static_cast<int>(from.y + i), ty = static_cast<int>(toY + i);
    for (int64_t j = left; j < right; ++j) {
      const int tx = static_cast<int>(toX + j);
      const uint32_t value =
          ApplyRasterOperation(code, pattern, reader.Raw(static_cast<int>(from.x + j), sy), target.GetRaw(tx, ty));
      target.SetRaw(tx, ty, value & mask);
    }
  }
}

void CopyRectangle(Image& source, Image& target, const CopyRequest& request, const EffectParameters& effects,
                   const DeformParameters& deform) {
  const Rect& from = request.from;
  const Rect& to = request.to;
  // The target grows before a copy is chosen, so every branch writes into an image that holds the
  // whole destination rectangle.
  target.GrowTo(static_cast<int64_t>(to.x) + to.width, static_cast<int64_t>(to.y) + to.height);
  // Blending takes priority over stretching: a transparent or weakened copy goes through
  // EffectsCopy whatever the two sizes are.
  const bool blending = effects.strength[0] != 100 || effects.strength[1] != 100 || effects.strength[2] != 100 ||
                        request.transparent;
  const bool stretching = from.width != to.width || from.height != to.height;
  if (blending)
    EffectsCopy(source, from, target, to, effects, deform, request.transparent, request.transparentColour);
  else if (!stretching)
    PlainCopy(source, from, target, to.x, to.y);
  else
    StretchCopy(source, from, target, to, effects, deform);
}

}  // namespace gfx
