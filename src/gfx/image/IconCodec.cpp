// Icon files. Layout: a 6-byte header (reserved 0, type 1, picture count), one
// 16-byte directory entry per picture (width, height, colour count, reserved,
// planes, bits per pixel, byte count, offset; a width or height byte of 0 means
// 256), then the pictures. A bitmap picture is an info header whose height counts
// the colour rows and the mask rows together, the palette, the colour rows and
// the 1-bit mask rows (1 = transparent), all bottom-up.
#include "gfx/image/IconCodec.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>

#include "gfx/image/BmpCodec.h"
#include "gfx/image/LittleEndian.h"

namespace gfx {

namespace {

constexpr size_t kDirectoryEntry = 16;
constexpr size_t kHeader = 6;
constexpr size_t kMaxIconFile = 64u << 20;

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

// Nearest-pixel scaling of a picture and its opacities.
IconPicture Scale(const IconPicture& source, int width, int height) {
  if (width == source.width() && height == source.height()) return source;
  IconPicture scaled;
  scaled.colour = Image(width, height, 24);
  scaled.alpha.assign(static_cast<size_t>(width) * height, 0);
  for (int y = 0; y < height; ++y) {
    const int sy = static_cast<int>(static_cast<int64_t>(y) * source.height() / height);
    for (int x = 0; x < width; ++x) {
      const int sx = static_cast<int>(static_cast<int64_t>(x) * source.width() / width);
      std::copy_n(source.colour.Row(sy) + sx * 3, 3, scaled.colour.Row(y) + x * 3);
      scaled.alpha[static_cast<size_t>(y) * width + x] = source.alpha[static_cast<size_t>(sy) * source.width() + sx];
    }
  }
  return scaled;
}

}  // namespace

bool ReadIcon(std::string_view bytes, int width, int height, IconPicture& icon, std::string& error) {
  if (bytes.size() < kHeader || U16(bytes, 0) != 0 || (U16(bytes, 2) != 1 && U16(bytes, 2) != 2))
    return error = "not an icon file", false;
  const size_t count = U16(bytes, 4);
  if (count == 0) return error = "icon file without pictures", false;
  if (kHeader + count * kDirectoryEntry > bytes.size()) return error = "truncated icon directory", false;
  std::vector<Entry> entries;
  bool sawPng = false;
  for (size_t i = 0; i < count; ++i) {
    const size_t at = kHeader + i * kDirectoryEntry;
    Entry e;
    e.width = static_cast<uint8_t>(bytes[at]) == 0 ? 256 : static_cast<uint8_t>(bytes[at]);
    e.height = static_cast<uint8_t>(bytes[at + 1]) == 0 ? 256 : static_cast<uint8_t>(bytes[at + 1]);
    e.bits = static_cast<int>(U16(bytes, at + 6));
    const uint64_t size = U32(bytes, at + 8), offset = U32(bytes, at + 12);
    if (offset > bytes.size() || size > bytes.size() - offset) continue;  // a picture outside the file
    e.data = bytes.substr(static_cast<size_t>(offset), static_cast<size_t>(size));
    e.png = e.data.size() >= 4 && e.data.substr(0, 4) == "\x89PNG";
    sawPng |= e.png;
    if (!e.png) entries.push_back(e);
  }
  if (entries.empty()) return error = sawPng ? "PNG icon pictures are not supported" : "truncated icon file", false;

  const int wantWidth = width > 0 ? width : 0, wantHeight = height > 0 ? height : 0;
  auto misfit = [&](const Entry& e) {
    return (wantWidth ? std::abs(e.width - wantWidth) : 0) + (wantHeight ? std::abs(e.height - wantHeight) : 0);
  };
  std::stable_sort(entries.begin(), entries.end(), [&](const Entry& a, const Entry& b) {
    return misfit(a) != misfit(b) ? misfit(a) < misfit(b) : a.bits > b.bits;
  });
  // The best picture that decodes.
  IconPicture decoded;
  std::string firstError;
  bool ok = false;
  for (const Entry& e : entries) {
    std::string reason;
    if ((ok = DecodeBitmap(e.data, decoded, reason))) break;
    if (firstError.empty()) firstError = reason;
  }
  if (!ok) return error = firstError, false;
  const int outWidth = wantWidth ? wantWidth : decoded.width();
  const int outHeight = wantHeight ? wantHeight : decoded.height();
  if (!FitsLimits(outWidth, outHeight, 32)) return error = "icon size too large", false;
  icon = Scale(decoded, outWidth, outHeight);
  return true;
}

bool ReadIconFile(const std::string& path, int width, int height, IconPicture& icon, std::string& error) {
  std::ifstream file(path, std::ios::binary | std::ios::ate);
  if (!file) return error = "cannot open " + path, false;
  const std::streamoff size = file.tellg();
  if (size < 0 || static_cast<uint64_t>(size) > kMaxIconFile) return error = "icon file too large", false;
  std::string bytes(static_cast<size_t>(size), '\0');
  file.seekg(0);
  if (!file.read(bytes.data(), size)) return error = "cannot read " + path, false;
  return ReadIcon(bytes, width, height, icon, error);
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

void DrawIcon(Image& target, const IconPicture& icon, int64_t x, int64_t y) {
  for (int row = 0; row < icon.height(); ++row) {
    if (y + row < 0 || y + row >= target.height()) continue;
    for (int column = 0; column < icon.width(); ++column) {
      if (x + column < 0 || x + column >= target.width()) continue;
      const unsigned a = icon.alpha[static_cast<size_t>(row) * icon.width() + column];
      if (a == 0) continue;
      const Colour over = icon.colour.GetPixel(column, row);
      if (a == 255) {
        target.SetPixel(x + column, y + row, over);
        continue;
      }
      const Colour under = target.GetPixel(x + column, y + row);
      auto mix = [a](int o, int u) { return static_cast<int>((o * a + u * (255 - a) + 127) / 255); };
      target.SetPixel(x + column, y + row,
                      MakeColour(mix(RedOf(over), RedOf(under)), mix(GreenOf(over), GreenOf(under)),
                                 mix(BlueOf(over), BlueOf(under))));
    }
  }
}

}  // namespace gfx
