// BMP files: round trips at every pixel format, hand-made files for the layouts
// our writer does not produce (top-down, run-length, core header, bit fields),
// hostile files, and files exchanged with ImageMagick.
#include <gtest/gtest.h>

#include <stdlib.h>

#include "gfx/image/AllocationProbe.h"
#include "gfx/image/ImageMagick.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "gfx/image/BmpCodec.h"

namespace {

using gfx::Colour;
using gfx::Image;

// Little-endian file builder.
struct FileBytes {
  std::string bytes;
  FileBytes& U8(uint32_t v) { bytes += static_cast<char>(v & 255); return *this; }
  FileBytes& U16(uint32_t v) { return U8(v).U8(v >> 8); }
  FileBytes& U32(uint32_t v) { return U16(v & 0xFFFF).U16(v >> 16); }
  FileBytes& Raw(std::initializer_list<int> values) {
    for (int v : values) U8(static_cast<uint32_t>(v));
    return *this;
  }
};

// File header and 40-byte info header; `tableBytes` lie between header and pixels.
FileBytes InfoHeader(int32_t width, int32_t height, int bits, uint32_t compression, uint32_t tableBytes,
                     uint32_t coloursUsed = 0) {
  FileBytes f;
  f.Raw({'B', 'M'}).U32(0).U32(0).U32(14 + 40 + tableBytes);
  f.U32(40).U32(static_cast<uint32_t>(width)).U32(static_cast<uint32_t>(height)).U16(1).U16(bits).U32(compression);
  f.U32(0).U32(0).U32(0).U32(coloursUsed).U32(0);
  return f;
}

std::vector<Colour> Pixels(const Image& image) {
  std::vector<Colour> colours;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) colours.push_back(image.GetPixel(x, y));
  return colours;
}

Image Read(const std::string& bytes) {
  Image image;
  std::string error;
  EXPECT_TRUE(gfx::ReadBmp(bytes, image, error)) << error;
  return image;
}

// An image with many colours, converted to `bits`.
Image Sample(int bits) {
  Image image(13, 5, 24);
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 13; ++x) image.SetPixel(x, y, gfx::MakeColour(x * 19, y * 50, (x * y * 37) & 255));
  image.SetFormat(bits);
  return image;
}

TEST(Bmp, RoundTripsEveryFormat) {
  for (int bits : {1, 4, 8, 15, 16, 24, 32}) {
    const Image original = Sample(bits);
    const std::string file = gfx::WriteBmp(original);
    const Image back = Read(file);
    EXPECT_EQ(back.bits(), bits);
    EXPECT_EQ(back.width(), 13);
    EXPECT_EQ(back.height(), 5);
    EXPECT_EQ(back.palette(), original.palette()) << bits;
    for (int y = 0; y < 5; ++y)
      for (int x = 0; x < 13; ++x) ASSERT_EQ(back.GetRaw(x, y), original.GetRaw(x, y)) << bits << " " << x << "," << y;
    // Depth field at byte 28: 15-bit pixels are stored as 16-bit words.
    EXPECT_EQ(static_cast<uint8_t>(file[28]), bits == 15 ? 16 : bits);
    EXPECT_EQ(static_cast<uint8_t>(file[30]), bits == 16 ? 3 : 0) << "compression";
  }
  const Image empty(0, 0, 24);
  EXPECT_EQ(Read(gfx::WriteBmp(empty)).width(), 0);
}

TEST(Bmp, TopDownAndBottomUpRows) {
  for (int32_t height : {2, -2}) {
    FileBytes f = InfoHeader(1, height, 24, 0, 0);
    f.Raw({0, 0, 255, 0}).Raw({255, 0, 0, 0});  // red row, then blue row (4-byte rows)
    const Image image = Read(f.bytes);
    const Colour first = 0x0000FF, second = 0xFF0000;
    EXPECT_EQ(Pixels(image), (height > 0 ? std::vector<Colour>{second, first} : std::vector<Colour>{first, second}));
  }
}

TEST(Bmp, RunLengthCodedRows) {
  // RLE8, 5 by 3, rows from the bottom: a literal of 5 indices (padded to an even
  // count of bytes), end of line; a run of 2, a move of (0, 1) from x = 2 to the top
  // row, a run of 9 cut at the row's end, end of bitmap.
  FileBytes f8 = InfoHeader(5, 3, 8, 1, 4 * 4, 4);
  f8.Raw({0, 0, 0, 0, 0, 0, 255, 0, 0, 255, 0, 0, 255, 0, 0, 0});  // 0 black, 1 red, 2 green, 3 blue
  f8.Raw({0, 5, 1, 1, 1, 2, 3, 0, 0, 0});  // bottom row: 1 1 1 2 3
  f8.Raw({2, 2, 0, 2, 0, 1, 9, 3, 0, 1});  // middle row: 2 2; top row from x = 2: 3 3 3
  const Image rle8 = Read(f8.bytes);
  EXPECT_EQ(rle8.bits(), 8);
  EXPECT_EQ(Pixels(rle8), (std::vector<Colour>{0, 0, 0xFF0000, 0xFF0000, 0xFF0000,   // top row
                                               0x00FF00, 0x00FF00, 0, 0, 0,          // middle row
                                               0x0000FF, 0x0000FF, 0x0000FF, 0x00FF00, 0xFF0000}));
  // RLE4, 6 by 1: run of 5 alternating 1 and 2, literal of 1 nibble (3), end of bitmap.
  FileBytes f4 = InfoHeader(6, 1, 4, 2, 4 * 4, 4);
  f4.Raw({0, 0, 0, 0, 0, 0, 255, 0, 0, 255, 0, 0, 255, 0, 0, 0});
  f4.Raw({5, 0x12, 0, 3, 0x30, 0x00, 0, 1});
  const Image rle4 = Read(f4.bytes);
  EXPECT_EQ(Pixels(rle4), (std::vector<Colour>{0x0000FF, 0x00FF00, 0x0000FF, 0x00FF00, 0x0000FF, 0xFF0000}));
}

TEST(Bmp, CoreHeaderAndBitFields) {
  // Core header: 16-bit sizes and 3-byte palette entries.
  FileBytes core;
  core.Raw({'B', 'M'}).U32(0).U32(0).U32(14 + 12 + 6);
  core.U32(12).U16(2).U16(1).U16(1).U16(1).Raw({0, 0, 0, 10, 20, 30}).Raw({0x40, 0, 0, 0});
  EXPECT_EQ(Pixels(Read(core.bytes)), (std::vector<Colour>{0, 0x0A141E}));
  // 16 bits with 4-4-4 masks unpack to 32 bits; 32 bits with masks in the high bytes.
  FileBytes f16 = InfoHeader(1, 1, 16, 3, 12);
  f16.U32(0x0F00).U32(0x00F0).U32(0x000F).U16(0x0F80).U16(0);
  const Image fields16 = Read(f16.bytes);
  EXPECT_EQ(fields16.bits(), 32);
  EXPECT_EQ(fields16.GetPixel(0, 0), 0x0088FFu);
  FileBytes f32 = InfoHeader(1, 1, 32, 3, 12);
  f32.U32(0xFF000000).U32(0x00FF0000).U32(0x0000FF00).U32(0x11223344);
  EXPECT_EQ(Read(f32.bytes).GetPixel(0, 0), 0x332211u);
  // 16 bits without masks is 5-5-5.
  FileBytes f555 = InfoHeader(1, 1, 16, 0, 0);
  f555.U16(0x7C00).U16(0);
  const Image plain16 = Read(f555.bytes);
  EXPECT_EQ(plain16.bits(), 15);
  EXPECT_EQ(plain16.GetPixel(0, 0), 0x0000FFu);
  // An index past the palette the file gives reads black.
  FileBytes shortPalette = InfoHeader(2, 1, 8, 0, 4, 1);
  shortPalette.Raw({255, 255, 255, 0}).Raw({0, 7, 0, 0});
  EXPECT_EQ(Pixels(Read(shortPalette.bytes)), (std::vector<Colour>{0xFFFFFF, 0}));
}

TEST(Bmp, HostileFilesAreRefused) {
  auto header = [](int32_t width, int32_t height, int bits, uint32_t compression) {
    return InfoHeader(width, height, bits, compression, 0).bytes;
  };
  struct Case {
    std::string bytes;
    const char* error;
  } cases[] = {
      {"", "not a BMP file"},
      {"BMxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx", "unsupported BMP header"},
      {header(4, 4, 24, 0).substr(0, 30), "truncated BMP header"},
      {header(-4, 4, 24, 0), "invalid BMP size"},
      {header(4, INT32_MIN, 24, 0), "invalid BMP size"},
      {header(100000, 1, 24, 0), "BMP image too large"},
      {header(16384, 16384, 32, 0), "BMP image too large"},  // 1 GiB
      {header(4, -4, 8, 1), "invalid BMP size"},               // run-length rows are bottom-up
      {header(4, 4, 7, 0), "unsupported BMP depth"},
      {header(4, 4, 24, 1), "unsupported BMP compression"},
      {header(4, 4, 24, 9), "unsupported BMP compression"},
      {header(4, 4, 24, 0) + std::string(47, '\0'), "truncated BMP pixel data"},
      {header(4, 4, 8, 0), "truncated BMP palette"},
      {header(4, 4, 16, 3), "truncated BMP header"},  // masks missing
  };
  for (const Case& c : cases) {
    Image image(2, 2, 24);
    std::string error;
    EXPECT_FALSE(gfx::ReadBmp(c.bytes, image, error)) << c.error;
    EXPECT_EQ(error, c.error);
    EXPECT_EQ(image.width(), 2);  // unchanged
  }
  // Every prefix of a valid file is refused or read without touching memory outside it.
  const std::string good = gfx::WriteBmp(Sample(4));
  for (size_t size = 0; size < good.size(); ++size) {
    Image image;
    std::string error;
    gfx::ReadBmp(std::string_view(good).substr(0, size), image, error);
  }
}

TEST(Bmp, ShortDataIsRefusedBeforeTheImageIsMade) {
  // 8192 by 8192 at 32 bits (256 MiB) with 16 bytes of pixels: 70 bytes in all.
  const std::string uncompressed = InfoHeader(8192, 8192, 32, 0, 0).bytes + std::string(16, '\0');
  // 12000 by 12000 run-length coded in 4 bytes: an end of line and an end of bitmap.
  FileBytes rle = InfoHeader(12000, 12000, 8, 1, 4, 1);
  rle.Raw({0, 0, 255, 0}).Raw({0, 0, 0, 1});
  struct Case {
    const char* name;
    std::string bytes;
    const char* error;
  } cases[] = {
      {"uncompressed", uncompressed, "truncated BMP pixel data"},
      {"run-length", rle.bytes, "BMP run-length data too short for its size"},
  };
  for (const Case& c : cases) {
    Image image(2, 2, 24);
    std::string error;
    gfxtest::AllocationProbe probe;
    EXPECT_FALSE(gfx::ReadBmp(c.bytes, image, error)) << c.name;
    EXPECT_LT(probe.Largest(), size_t{1} << 20) << c.name;
    EXPECT_EQ(error, c.error) << c.name;
    EXPECT_EQ(image.width(), 2) << c.name;
  }
  // A small picture may still be mostly left out by its stream (the rest index 0).
  FileBytes sparse = InfoHeader(1000, 1000, 8, 1, 8, 2);
  sparse.Raw({0, 0, 0, 0, 0, 0, 255, 0}).Raw({2, 1, 0, 1});
  const Image blank = Read(sparse.bytes);
  EXPECT_EQ(blank.width(), 1000);
  EXPECT_EQ(blank.GetPixel(0, 999), 0x0000FFu);
  EXPECT_EQ(blank.GetPixel(2, 999), 0u);
}

// ImageMagick at test time (ImageMagick.h).
using gfxtest::HaveImageMagick;
using gfxtest::Output;
using gfxtest::TempFolder;

// Writes a binary PPM of the image's colours.
void WritePpm(const std::string& path, const Image& image) {
  std::ofstream out(path, std::ios::binary);
  out << "P6\n" << image.width() << " " << image.height() << "\n255\n";
  for (Colour c : Pixels(image)) out << static_cast<char>(gfx::RedOf(c)) << static_cast<char>(gfx::GreenOf(c)) << static_cast<char>(gfx::BlueOf(c));
}

// The colours ImageMagick reads from a file, at 8 bits per channel.
std::vector<Colour> ImageMagickPixels(const std::string& path) {
  const std::string rgb = Output("convert '" + path + "' -depth 8 rgb:- 2>/dev/null");
  std::vector<Colour> colours;
  for (size_t at = 0; at + 2 < rgb.size(); at += 3)
    colours.push_back(gfx::MakeColour(static_cast<uint8_t>(rgb[at]), static_cast<uint8_t>(rgb[at + 1]),
                                      static_cast<uint8_t>(rgb[at + 2])));
  return colours;
}

// Colours compared at the precision of a pixel format (5 or 6 bits per channel
// for 15 and 16 bits: tools widen those bits differently).
std::vector<Colour> AtPrecision(std::vector<Colour> colours, int bits) {
  const Colour mask = bits == 15 ? 0xF8F8F8 : bits == 16 ? 0xF8FCF8 : 0xFFFFFF;
  for (Colour& c : colours) c &= mask;
  return colours;
}

TEST(BmpInterop, FilesWrittenByImageMagick) {
  if (!HaveImageMagick()) GTEST_SKIP() << "ImageMagick (convert) is not installed";
  TempFolder folder;
  struct Case {
    const char* name;
    int colours;          // distinct colours in the picture
    const char* options;  // how ImageMagick writes it
    int bits;             // the format we read it into
    int fileBits, fileCompression;
  } cases[] = {
      {"bilevel", 2, "-type Palette BMP3:", 1, 1, 0},
      {"sixteen", 16, "-type Palette BMP3:", 4, 4, 0},
      {"palette", 40, "-type Palette -compress None BMP3:", 8, 8, 0},
      {"rle8", 40, "-type Palette -compress RLE BMP3:", 8, 8, 1},
      {"rgb555", 40, "-define bmp:subtype=RGB555 BMP:", 15, 16, 3},
      {"rgb565", 40, "-define bmp:subtype=RGB565 BMP:", 16, 16, 3},
      {"true24", 40, "-type TrueColor BMP3:", 24, 24, 0},
      {"alpha32", 40, "-alpha on BMP:", 32, 32, 3},
  };
  for (const Case& c : cases) {
    // A picture of c.colours distinct colours (black and white for two), 10 by 4.
    Image picture(10, 4, 24);
    for (int i = 0; i < 40; ++i) {
      const int k = i % c.colours;
      picture.SetPixel(i % 10, i / 10, c.colours == 2 ? (k ? 0xFFFFFF : 0) : gfx::MakeColour(k * 6, 255 - k * 5, (k * 97) & 255));
    }
    const std::string ppm = folder.Path(std::string(c.name) + ".ppm"), bmp = folder.Path(std::string(c.name) + ".bmp");
    WritePpm(ppm, picture);
    ASSERT_EQ(std::system(("convert '" + ppm + "' " + c.options + "'" + bmp + "'").c_str()), 0) << c.name;
    std::ifstream file(bmp, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    ASSERT_GT(bytes.size(), 34u);
    EXPECT_EQ(static_cast<uint8_t>(bytes[28]), c.fileBits) << c.name;  // the case tests what it says
    EXPECT_EQ(static_cast<uint8_t>(bytes[30]), c.fileCompression) << c.name;

    Image image;
    std::string error;
    ASSERT_TRUE(gfx::ReadBmpFile(bmp, image, error)) << c.name << ": " << error;
    EXPECT_EQ(image.bits(), c.bits) << c.name;
    // 5 and 6-bit channels: ImageMagick rounds when it narrows, so the reference
    // is its own reading of the file; the other formats hold the picture exactly.
    const std::vector<Colour> expected = c.bits == 15 || c.bits == 16 ? ImageMagickPixels(bmp) : Pixels(picture);
    EXPECT_EQ(AtPrecision(Pixels(image), c.bits), AtPrecision(expected, c.bits)) << c.name;
  }
}

TEST(BmpInterop, ImageMagickReadsWhatWeWrite) {
  if (!HaveImageMagick()) GTEST_SKIP() << "ImageMagick (convert) is not installed";
  TempFolder folder;
  for (int bits : {1, 4, 8, 15, 16, 24, 32}) {
    const Image image = Sample(bits);
    const std::string path = folder.Path("ours" + std::to_string(bits) + ".bmp");
    ASSERT_TRUE(gfx::WriteBmpFile(path, image));
    // Palette depths as ImageMagick names them; the others are true colour at 8 bits.
    const std::string depth = Output("identify -format '%z %r' '" + path + "' 2>&1");
    if (bits <= 8)
      EXPECT_EQ(depth.substr(0, depth.find(' ')), std::to_string(bits)) << depth;
    else
      EXPECT_NE(depth.find("DirectClass"), std::string::npos) << bits << ": " << depth;
    EXPECT_EQ(AtPrecision(ImageMagickPixels(path), bits), AtPrecision(Pixels(image), bits)) << bits;
  }
}

}  // namespace
