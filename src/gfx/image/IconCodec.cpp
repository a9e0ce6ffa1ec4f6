// Icon files. Layout: a 6-byte header (reserved 0, type 1, picture count), one
// 16-byte directory entry per picture (width, height, colour count, reserved,
// planes, bits per pixel, byte count, offset; a width or height byte of 0 means
// 256), then the pictures. A bitmap picture is an info header whose height counts
// the colour rows and the mask rows together, the palette, the colour rows and
// the 1-bit mask rows (1 = transparent), all bottom-up. A PNG picture is a whole
// PNG file: the 8-byte signature, then the header chunk (length 13, "IHDR", width
// and height as big-endian 32-bit numbers, ...).
#include "gfx/image/IconCodec.h"

#include <algorithm>
#include <cstdlib>
#include <optional>

#include "gfx/image/BmpCodec.h"
#include "gfx/image/ImageFiles.h"
#include "gfx/image/LittleEndian.h"
#include "gfx/image/Palette.h"

namespace gfx {

namespace {

constexpr size_t kDirectoryEntry = 16;
constexpr size_t kHeader = 6;
constexpr size_t kMaxIconFile = 64u << 20;
constexpr size_t kMaxDecodeTries = 16;

uint32_t BigEndian32(std::string_view b, size_t at) {
  uint32_t v = 0;
  for (size_t i = 0; i < 4; ++i) v = v << 8 | static_cast<uint8_t>(b[at + i]);
  return v;
}

constexpr std::string_view kPngSignature("\x89PNG\r\n\x1a\n", 8);
// Deflate codes at most 258 bytes in about 2 bits: no stream expands more than
// 1032 times. A small picture may be anything.
constexpr uint64_t kDeflateMostRatio = 1032;
constexpr uint64_t kPngFreeBytes = uint64_t{1} << 20;

struct Entry {
  int width = 0;
  int height = 0;
  int bits = 0;
  std::string_view data;
  bool png = false;
};

// The colour rows through the BMP reader (a file header put in front, the height
// halved), then the opacities from the alpha bytes of 32-bit pictures or else
// from the mask.
bool DecodeBitmap(std::string_view dib, IconPicture& icon, std::string& error) {
  if (dib.size() < 40) return error = "truncated icon picture", false;
  const uint32_t headerSize = U32(dib, 0);
  if (headerSize < 40 || headerSize > 124 || headerSize > dib.size()) return error = "invalid icon picture header", false;
  const int64_t width = static_cast<int32_t>(U32(dib, 4));
  const int64_t doubled = static_cast<int32_t>(U32(dib, 8));
  const int bits = static_cast<int>(U16(dib, 14));
  const uint32_t compression = U32(dib, 16);
  const uint32_t coloursUsed = U32(dib, 32);
  if (width <= 0 || doubled <= 1 || width > Image::kMaxDimension || doubled / 2 > Image::kMaxDimension)
    return error = "invalid icon size", false;
  const int64_t height = doubled / 2;
  uint64_t tableBytes = 0;
  if (bits <= 8) tableBytes = 4ull * (coloursUsed == 0 || coloursUsed > (1u << bits) ? (1u << bits) : coloursUsed);
  if (compression == 3 && headerSize == 40) tableBytes += 12;
  const uint64_t pixelStart = headerSize + tableBytes;
  if (pixelStart > dib.size()) return error = "truncated icon picture", false;

  std::string bmp = "BM";
  Put32(bmp, static_cast<uint32_t>(14 + dib.size()));
  Put32(bmp, 0);
  Put32(bmp, static_cast<uint32_t>(14 + pixelStart));
  bmp.append(dib);
  const size_t heightAt = 14 + 8;
  bmp[heightAt] = static_cast<char>(height & 255), bmp[heightAt + 1] = static_cast<char>((height >> 8) & 255);
  bmp[heightAt + 2] = static_cast<char>((height >> 16) & 255), bmp[heightAt + 3] = 0;
  Image colour;
  if (!ReadBmp(bmp, colour, error)) return false;
  const int w = colour.width(), h = colour.height();

  std::vector<uint8_t> alpha(static_cast<size_t>(w) * h, 255);
  bool haveAlpha = false;
  if (bits == 32 && compression == 0) {
    const size_t stride = static_cast<size_t>(w) * 4;
    if (pixelStart + stride * h <= dib.size()) {
      for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
          const uint8_t a = static_cast<uint8_t>(dib[pixelStart + stride * (h - 1 - y) + x * 4 + 3]);
          alpha[static_cast<size_t>(y) * w + x] = a;
          haveAlpha |= a != 0;
        }
    }
  }
  if (!haveAlpha) {
    std::fill(alpha.begin(), alpha.end(), 255);
    // A picture without its mask is shown whole.
    const uint64_t maskStart = pixelStart + static_cast<uint64_t>(RowStride(w, bits)) * h;
    const size_t maskStride = RowStride(w, 1);
    if (compression == 0 && maskStart + maskStride * h <= dib.size()) {
      for (int y = 0; y < h; ++y) {
        const size_t row = maskStart + maskStride * (h - 1 - y);
        for (int x = 0; x < w; ++x)
          if (static_cast<uint8_t>(dib[row + x / 8]) & (0x80 >> (x % 8))) alpha[static_cast<size_t>(y) * w + x] = 0;
      }
    }
  }
  if (!colour.SetFormat(24)) return error = "icon picture too large", false;
  icon.colour = std::move(colour);
  icon.alpha = std::move(alpha);
  return true;
}

// A PNG picture through the decoder the caller gave: its header is checked
// first, so the decoder never sees a picture beyond the image limits, and what it
// returns must match the header.
bool DecodePng(std::string_view png, PngPictureDecoder decoder, IconPicture& icon, std::string& error) {
  if (!decoder) return error = "PNG icon pictures are not supported", false;
  if (png.size() < 8 + 8 + 13 + 4 || png.substr(0, 8) != kPngSignature || BigEndian32(png, 8) != 13 ||
      png.substr(12, 4) != "IHDR")
    return error = "invalid PNG icon picture", false;
  const int64_t width = BigEndian32(png, 16), height = BigEndian32(png, 20);
  if (width == 0 || height == 0 || !FitsLimits(width, height, 32)) return error = "PNG icon picture too large", false;
  // The rows the header promises (a filter byte and the packed pixels each) must be
  // within what the compressed bytes present can expand to: a few bytes claiming
  // 8192 by 8192 never cost a full-size decoding.
  const int depth = static_cast<uint8_t>(png[24]), colourType = static_cast<uint8_t>(png[25]);
  const int channels = colourType == 0 || colourType == 3 ? 1 : colourType == 2 ? 3 : colourType == 4 ? 2 : 4;
  if ((colourType != 0 && colourType != 2 && colourType != 3 && colourType != 4 && colourType != 6) ||
      (depth != 1 && depth != 2 && depth != 4 && depth != 8 && depth != 16))
    return error = "invalid PNG icon picture", false;
  const uint64_t rowBytes = 1 + (static_cast<uint64_t>(width) * depth * channels + 7) / 8;
  if (rowBytes * static_cast<uint64_t>(height) > kPngFreeBytes + kDeflateMostRatio * png.size())
    return error = "PNG icon picture data too short for its size", false;
  // Every chunk (length, type, data, checksum) must lie within the bytes present:
  // a chunk claiming gigabytes sends decoders into reading or allocating them.
  for (size_t at = 8; at + 12 <= png.size();) {
    const uint64_t length = BigEndian32(png, at);
    if (length > png.size() - at - 12) return error = "PNG icon picture cut short", false;
    if (png.substr(at + 4, 4) == "IEND") break;
    at += 12 + static_cast<size_t>(length);
  }
  IconPicture decoded;
  if (!decoder(png, decoded, error)) return false;
  if (decoded.width() != width || decoded.height() != height || decoded.colour.bits() != 24 ||
      decoded.alpha.size() != static_cast<size_t>(width * height))
    return error = "PNG icon picture decoded to another size", false;
  icon = std::move(decoded);
  return true;
}

}  // namespace

bool ReadIcon(std::string_view bytes, int width, int height, IconPicture& icon, std::string& error,
              PngPictureDecoder png) {
  if (bytes.size() < kHeader || U16(bytes, 0) != 0 || (U16(bytes, 2) != 1 && U16(bytes, 2) != 2))
    return error = "not an icon file", false;
  const size_t count = U16(bytes, 4);
  if (count == 0) return error = "icon file without pictures", false;
  if (kHeader + count * kDirectoryEntry > bytes.size()) return error = "truncated icon directory", false;
  std::vector<Entry> entries;
  for (size_t i = 0; i < count; ++i) {
    const size_t at = kHeader + i * kDirectoryEntry;
    Entry e;
    e.width = static_cast<uint8_t>(bytes[at]) == 0 ? 256 : static_cast<uint8_t>(bytes[at]);
    e.height = static_cast<uint8_t>(bytes[at + 1]) == 0 ? 256 : static_cast<uint8_t>(bytes[at + 1]);
    e.bits = static_cast<int>(U16(bytes, at + 6));
    const uint64_t size = U32(bytes, at + 8), offset = U32(bytes, at + 12);
    if (offset > bytes.size() || size > bytes.size() - offset) continue;  // a picture outside the file
    e.data = bytes.substr(static_cast<size_t>(offset), static_cast<size_t>(size));
    e.png = e.data.substr(0, 4) == kPngSignature.substr(0, 4);
    entries.push_back(e);
  }
  if (entries.empty()) return error = "truncated icon file", false;

  const int wantWidth = width > 0 ? width : 0, wantHeight = height > 0 ? height : 0;
  auto misfit = [&](const Entry& e) {
    return (wantWidth ? std::abs(int64_t{e.width} - wantWidth) : 0) +
           (wantHeight ? std::abs(int64_t{e.height} - wantHeight) : 0);
  };
  std::stable_sort(entries.begin(), entries.end(), [&](const Entry& a, const Entry& b) {
    return misfit(a) != misfit(b) ? misfit(a) < misfit(b) : a.bits > b.bits;
  });
  // The best picture that decodes. A directory of thousands of entries pointing
  // at pictures that fail late must not cost thousands of decodings: a few tries.
  IconPicture decoded;
  std::string firstError;
  bool ok = false;
  for (size_t tries = 0; tries < entries.size() && tries < kMaxDecodeTries; ++tries) {
    const Entry& e = entries[tries];
    std::string reason;
    if ((ok = e.png ? DecodePng(e.data, png, decoded, reason) : DecodeBitmap(e.data, decoded, reason))) break;
    if (firstError.empty()) firstError = reason;
  }
  if (!ok) return error = firstError, false;
  icon = std::move(decoded);
  return true;
}

bool ReadIconFile(const std::string& path, int width, int height, IconPicture& icon, std::string& error,
                  PngPictureDecoder png) {
  std::string bytes;
  return ReadWholeFile(path, kMaxIconFile, "icon file too large", bytes, error) &&
         ReadIcon(bytes, width, height, icon, error, png);
}

std::string WriteIcon(const Image& image, const std::vector<uint8_t>& alpha) {
  const int w = image.width(), h = image.height();
  if (w < 1 || h < 1 || w > 256 || h > 256) return {};
  if (!alpha.empty() && alpha.size() != static_cast<size_t>(w) * h) return {};
  const size_t maskStride = RowStride(w, 1);
  const uint32_t dibSize = static_cast<uint32_t>(40 + static_cast<size_t>(w) * h * 4 + maskStride * h);
  std::string out;
  Put16(out, 0), Put16(out, 1), Put16(out, 1);
  out += static_cast<char>(w & 255), out += static_cast<char>(h & 255), out += '\0', out += '\0';
  Put16(out, 1), Put16(out, 32), Put32(out, dibSize), Put32(out, static_cast<uint32_t>(kHeader + kDirectoryEntry));
  Put32(out, 40), Put32(out, static_cast<uint32_t>(w)), Put32(out, static_cast<uint32_t>(2 * h));
  Put16(out, 1), Put16(out, 32);
  for (int i = 0; i < 6; ++i) Put32(out, 0);
  auto opacity = [&](int x, int y) { return alpha.empty() ? 255 : alpha[static_cast<size_t>(y) * w + x]; };
  for (int y = h - 1; y >= 0; --y)
    for (int x = 0; x < w; ++x) {
      const Colour c = image.GetPixel(x, y);
      out += static_cast<char>(BlueOf(c)), out += static_cast<char>(GreenOf(c)), out += static_cast<char>(RedOf(c));
      out += static_cast<char>(opacity(x, y));
    }
  for (int y = h - 1; y >= 0; --y) {
    std::string row(maskStride, '\0');
    for (int x = 0; x < w; ++x)
      if (opacity(x, y) == 0) row[x / 8] = static_cast<char>(row[x / 8] | (0x80 >> (x % 8)));
    out += row;
  }
  return out;
}

void DrawIcon(Image& target, const IconPicture& icon, int64_t x, int64_t y, int width, int height) {
  if (icon.width() == 0 || icon.height() == 0) return;
  const int64_t w = width > 0 ? width : icon.width(), h = height > 0 ? height : icon.height();
  // The part of the drawn box inside the target; nothing else is computed.
  const int64_t left = std::max<int64_t>(x, 0), right = std::min<int64_t>(x + w, target.width());
  const int64_t top = std::max<int64_t>(y, 0), bottom = std::min<int64_t>(y + h, target.height());
  if (left >= right || top >= bottom) return;
  // Nearest pixel: box column c shows icon column c * icon width / w.
  std::vector<int> columns(static_cast<size_t>(right - left));
  for (int64_t tx = left; tx < right; ++tx)
    columns[static_cast<size_t>(tx - left)] = static_cast<int>((tx - x) * icon.width() / w);
  const bool inPlace = target.bits() == 24 || target.bits() == 32;  // blended byte by byte in its rows
  const int step = target.bits() / 8;
  // Other formats: blended as colours, stored as the nearest entry of one matcher
  // for the whole drawing (palette formats) or as their 15 or 16-bit words.
  std::optional<PaletteMatcher> nearest;
  if (target.bits() <= 8) nearest.emplace(target.palette());
  auto mix = [](unsigned over, unsigned under, unsigned a) {
    return static_cast<uint8_t>((over * a + under * (255 - a) + 127) / 255);
  };
  for (int64_t ty = top; ty < bottom; ++ty) {
    const int sy = static_cast<int>((ty - y) * icon.height() / h);
    const uint8_t* from = icon.colour.Row(sy);
    const uint8_t* opacity = icon.alpha.data() + static_cast<size_t>(sy) * icon.width();
    uint8_t* to = inPlace ? target.Row(static_cast<int>(ty)) : nullptr;
    for (int64_t tx = left; tx < right; ++tx) {
      const int sx = columns[static_cast<size_t>(tx - left)];
      const unsigned a = opacity[sx];
      if (a == 0) continue;
      const uint8_t* over = from + 3 * sx;  // blue, green, red
      if (inPlace) {
        uint8_t* under = to + step * tx;
        for (int channel = 0; channel < 3; ++channel) under[channel] = mix(over[channel], under[channel], a);
        continue;
      }
      const Colour below = target.GetPixel(tx, ty);
      const Colour mixed =
          MakeColour(mix(over[2], RedOf(below), a), mix(over[1], GreenOf(below), a), mix(over[0], BlueOf(below), a));
      target.SetRaw(static_cast<int>(tx), static_cast<int>(ty),
                    nearest ? nearest->Nearest(mixed) : target.RawFromColour(mixed));
    }
  }
}

}  // namespace gfx
