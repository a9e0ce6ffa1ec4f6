// Icon files: our writer read back with its transparency, the choice of pictures
// (bitmaps and PNG pictures through a decoder the test passes), drawing scaled
// through the opacities, icons written by ImageMagick, and hostile files.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "gfx/image/AllocationProbe.h"
#include "gfx/image/IconCodec.h"

namespace {

using gfx::Colour;
using gfx::Image;
using gfx::IconPicture;

constexpr Colour kRed = gfx::MakeColour(255, 0, 0);
constexpr Colour kBlue = gfx::MakeColour(0, 0, 255);

// A size by size picture: left half red, right half blue; the top-left quarter
// transparent, the bottom-right quarter half opaque.
std::string TwoColourIcon(int size) {
  Image image(size, size, 24);
  std::vector<uint8_t> alpha(static_cast<size_t>(size) * size, 255);
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) {
      image.SetPixel(x, y, x < size / 2 ? kRed : kBlue);
      if (x < size / 2 && y < size / 2) alpha[static_cast<size_t>(y) * size + x] = 0;
      if (x >= size / 2 && y >= size / 2) alpha[static_cast<size_t>(y) * size + x] = 128;
    }
  return gfx::WriteIcon(image, alpha);
}

IconPicture Read(const std::string& bytes, int width, int height, gfx::PngPictureDecoder png = nullptr) {
  IconPicture icon;
  std::string error;
  EXPECT_TRUE(gfx::ReadIcon(bytes, width, height, icon, error, png)) << error;
  return icon;
}

// The picture part of an icon file our writer made (one picture after the
// 6-byte header and one 16-byte directory entry).
std::string PictureOf(const std::string& icon) { return icon.substr(22); }

// An icon file of several pictures: each the size its directory entry gives and
// its bytes.
std::string Directory(const std::vector<std::pair<int, std::string>>& pictures) {
  std::string out("\0\0\1\0", 4);
  out += static_cast<char>(pictures.size()), out += '\0';
  size_t offset = 6 + 16 * pictures.size();
  for (const auto& [size, bytes] : pictures) {
    std::string entry(16, '\0');
    entry[0] = entry[1] = static_cast<char>(size & 255);
    entry[6] = 32;
    for (int i = 0; i < 4; ++i) {
      entry[8 + i] = static_cast<char>((bytes.size() >> (8 * i)) & 255);
      entry[12 + i] = static_cast<char>((offset >> (8 * i)) & 255);
    }
    out += entry;
    offset += bytes.size();
  }
  for (const auto& picture : pictures) out += picture.second;
  return out;
}

// The start of a PNG file: signature and header chunk giving width and height;
// `tag` stands for the compressed data.
std::string PngPicture(uint32_t width, uint32_t height, const std::string& tag = "green") {
  std::string png("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR", 16);
  for (uint32_t v : {width, height})
    for (int shift = 24; shift >= 0; shift -= 8) png += static_cast<char>((v >> shift) & 255);
  png += std::string("\x08\x06\0\0\0", 5) + std::string(4, '\0');  // depth, colour type, ..., checksum
  return png + tag;
}

// Stands in for the desktop's PNG decoder: an opaque green picture of the
// header's size; the tag "broken" fails, "wrong" gives a 1 by 1 picture.
bool FakePng(std::string_view png, IconPicture& picture, std::string& error) {
  const std::string_view tag = png.substr(33);
  if (tag == "broken") return error = "fake decoder: broken", false;
  const auto number = [&](size_t at) {
    return static_cast<int>(static_cast<uint8_t>(png[at]) << 24 | static_cast<uint8_t>(png[at + 1]) << 16 |
                            static_cast<uint8_t>(png[at + 2]) << 8 | static_cast<uint8_t>(png[at + 3]));
  };
  const int width = tag == "wrong" ? 1 : number(16), height = tag == "wrong" ? 1 : number(20);
  picture.colour = Image(width, height, 24);
  picture.colour.Fill(gfx::MakeColour(0, 255, 0));
  picture.alpha.assign(static_cast<size_t>(width) * height, 255);
  return true;
}

TEST(IconRoundTrip, ColoursAndOpacitiesSurvive) {
  const IconPicture icon = Read(TwoColourIcon(16), 16, 16);
  ASSERT_EQ(icon.width(), 16);
  ASSERT_EQ(icon.height(), 16);
  struct Case {
    int x, y;
    Colour colour;
    int alpha;
  } cases[] = {{0, 0, kRed, 0}, {7, 7, kRed, 0}, {0, 8, kRed, 255}, {8, 0, kBlue, 255}, {15, 15, kBlue, 128}};
  for (const Case& c : cases) {
    EXPECT_EQ(icon.colour.GetPixel(c.x, c.y), c.colour) << c.x << "," << c.y;
    EXPECT_EQ(icon.alpha[static_cast<size_t>(c.y) * 16 + c.x], c.alpha) << c.x << "," << c.y;
  }
}

TEST(IconDraw, ScaledToTheAskedSizeAndZeroKeepsOwnSize) {
  const IconPicture icon = Read(TwoColourIcon(16), 32, 64);
  EXPECT_EQ(icon.width(), 16);  // read at its own size, scaled when drawn
  const Colour ground = gfx::MakeColour(0, 255, 0);
  Image big(40, 70, 24);
  big.Fill(ground);
  gfx::DrawIcon(big, icon, 0, 0, 32, 64);
  EXPECT_EQ(big.GetPixel(15, 40), kRed);
  EXPECT_EQ(big.GetPixel(16, 40), gfx::MakeColour(0, 127, 128));  // blue at 128 over green
  EXPECT_EQ(big.GetPixel(15, 31), ground);                         // the transparent quarter
  EXPECT_EQ(big.GetPixel(15, 32), kRed);
  EXPECT_EQ(big.GetPixel(32, 10), ground);  // right of the icon
  Image own(40, 40, 24);
  own.Fill(ground);
  gfx::DrawIcon(own, icon, 0, 0, 0, -5);
  EXPECT_EQ(own.GetPixel(15, 2), kBlue);  // 16 by 16: the opaque blue quarter
  EXPECT_EQ(own.GetPixel(2, 2), ground);  // the transparent quarter
  EXPECT_EQ(own.GetPixel(16, 2), ground);
  // A palette image takes the nearest entries and keeps its format.
  Image indexed(8, 8, 24);
  indexed.Fill(ground);
  ASSERT_TRUE(indexed.SetFormat(8));
  gfx::DrawIcon(indexed, icon, 0, 0, 8, 8);
  EXPECT_EQ(indexed.bits(), 8);
  EXPECT_EQ(indexed.GetPixel(0, 7), kRed);
  EXPECT_EQ(indexed.GetPixel(0, 0), ground);
}

TEST(IconDraw, AHugeIconOnASmallImageScalesOnlyWhatLandsOnIt) {
  const IconPicture icon = Read(TwoColourIcon(16), 8000, 8000);
  Image target(40, 40, 32);
  gfxtest::AllocationProbe probe;
  gfx::DrawIcon(target, icon, -3990, -3990, 8000, 8000);  // the middle of the box, where its quarters meet
  EXPECT_LT(probe.Largest(), size_t{4096});
  struct Case {
    int x, y;
    Colour colour;
  } cases[] = {
      {9, 9, 0},                             // box (3999, 3999): the transparent quarter keeps black
      {9, 10, kRed},                         // box (3999, 4000): opaque red
      {10, 9, kBlue},                        // box (4000, 3999): opaque blue
      {39, 39, gfx::MakeColour(0, 0, 128)},  // blue at 128 over black
  };
  for (const Case& c : cases) EXPECT_EQ(target.GetPixel(c.x, c.y), c.colour) << c.x << "," << c.y;
}

TEST(IconRoundTrip, WriterRefusesWhatTheFormatCannotHold) {
  EXPECT_EQ(gfx::WriteIcon(Image()), "");
  EXPECT_EQ(gfx::WriteIcon(Image(257, 4)), "");
  EXPECT_EQ(gfx::WriteIcon(Image(4, 4), std::vector<uint8_t>(3, 255)), "");
}

TEST(IconDraw, BlendsThroughOpacityAndCutsAtTheEdges) {
  const IconPicture icon = Read(TwoColourIcon(4), 4, 4);
  Image target(5, 5, 24);
  target.Fill(gfx::MakeColour(0, 255, 0));
  gfx::DrawIcon(target, icon, 2, -1);  // rows 1..3 of the icon land on rows 0..2
  EXPECT_EQ(target.width(), 5);        // never grown
  struct Case {
    int x, y;
    Colour colour;
  } cases[] = {
      {2, 0, gfx::MakeColour(0, 255, 0)},    // icon (0, 1): the transparent quarter
      {1, 0, gfx::MakeColour(0, 255, 0)},    // left of the icon
      {4, 0, gfx::MakeColour(0, 0, 255)},    // icon (2, 1): opaque blue
      {4, 1, gfx::MakeColour(0, 127, 128)},  // icon (2, 2): blue at 128 over green
      {2, 1, gfx::MakeColour(255, 0, 0)},    // icon (0, 2): opaque red
      {2, 3, gfx::MakeColour(0, 255, 0)},    // below the icon
  };
  for (const Case& c : cases) EXPECT_EQ(target.GetPixel(c.x, c.y), c.colour) << c.x << "," << c.y;
}

TEST(IconHostile, RefusedWithReason) {
  const std::string good = TwoColourIcon(4);
  std::string outside = good;
  outside[6 + 12] = static_cast<char>(0xF0);  // picture offset far past the end
  std::string png = good.substr(0, 22) + "\x89PNG\r\n\x1a\n" + std::string(40, '\0');
  png[6 + 8] = 48, png[6 + 9] = 0;
  std::string hugeDib = good;
  hugeDib[22 + 4] = static_cast<char>(0xFF), hugeDib[22 + 5] = static_cast<char>(0xFF);
  hugeDib[22 + 6] = static_cast<char>(0xFF), hugeDib[22 + 7] = 0x7F;
  struct Case {
    const char* name;
    std::string bytes;
    int width;
    const char* error;
  } cases[] = {
      {"empty", "", 0, "not an icon file"},
      {"a BMP", "BM" + std::string(60, '\0'), 0, "not an icon file"},
      {"no pictures", std::string("\0\0\1\0\0\0", 6), 0, "icon file without pictures"},
      {"directory cut short", good.substr(0, 14), 0, "truncated icon directory"},
      {"picture outside the file", outside, 0, "truncated icon file"},
      {"only a PNG picture, no decoder", png, 0, "PNG icon pictures are not supported"},
      {"picture wider than the limits", hugeDib, 0, "invalid icon size"},
      {"picture cut short", good.substr(0, 22 + 60), 0, "truncated icon file"},
  };
  for (const Case& c : cases) {
    IconPicture icon;
    std::string error;
    EXPECT_FALSE(gfx::ReadIcon(c.bytes, c.width, c.width, icon, error)) << c.name;
    EXPECT_EQ(error, c.error) << c.name;
    EXPECT_EQ(icon.width(), 0) << c.name;
  }
}

TEST(IconPng, PicturesGoThroughTheDecoderAfterTheirHeader) {
  const std::string bitmap = PictureOf(TwoColourIcon(16));
  const Colour green = gfx::MakeColour(0, 255, 0);
  // Only PNG pictures; a bitmap and a PNG picture, each chosen by its size.
  EXPECT_EQ(Read(Directory({{48, PngPicture(48, 48)}}), 0, 0, FakePng).colour.GetPixel(47, 47), green);
  const std::string mixed = Directory({{16, bitmap}, {0, PngPicture(256, 256)}});
  const IconPicture large = Read(mixed, 200, 200, FakePng);
  EXPECT_EQ(large.width(), 256);
  EXPECT_EQ(large.colour.GetPixel(0, 0), green);
  EXPECT_EQ(Read(mixed, 16, 16, FakePng).colour.GetPixel(0, 15), kRed);
  // The best fit fails to decode: the next picture is taken.
  EXPECT_EQ(Read(Directory({{16, bitmap}, {48, PngPicture(48, 48, "broken")}}), 48, 48, FakePng).width(), 16);

  struct Case {
    const char* name;
    std::string png;
    const char* error;
  } cases[] = {
      {"no header chunk", PngPicture(16, 16).replace(12, 4, "IDAT"), "invalid PNG icon picture"},
      {"cut inside the header", PngPicture(16, 16).substr(0, 24), "invalid PNG icon picture"},
      {"no width", PngPicture(0, 16), "PNG icon picture too large"},
      {"beyond the limits", PngPicture(9000, 9000), "PNG icon picture too large"},  // 324 MB at 32 bits
      {"8192 by 8192 in a few bytes", PngPicture(8192, 8192), "PNG icon picture data too short for its size"},
      {"unknown colour type", PngPicture(16, 16).replace(25, 1, "\x05"), "invalid PNG icon picture"},
      {"a chunk longer than the picture", PngPicture(16, 16, std::string("\x72\x84\x97\x00tEXtabcdefgh", 16)),
       "PNG icon picture cut short"},
      {"the decoder refuses", PngPicture(16, 16, "broken"), "fake decoder: broken"},
      {"decoded to another size", PngPicture(16, 16, "wrong"), "PNG icon picture decoded to another size"},
  };
  for (const Case& c : cases) {
    IconPicture icon;
    std::string error;
    EXPECT_FALSE(gfx::ReadIcon(Directory({{16, c.png}}), 0, 0, icon, error, FakePng)) << c.name;
    EXPECT_EQ(error, c.error) << c.name;
  }
}

TEST(IconInterop, PicturesWrittenByImageMagick) {
  if (std::system("command -v convert >/dev/null 2>&1") != 0) GTEST_SKIP() << "ImageMagick (convert) is not installed";
  char name[] = "/tmp/raz-icon-test-XXXXXX";
  ASSERT_NE(::mkdtemp(name), nullptr);
  const std::string folder = std::string(name) + "/";
  // 16, 32 and 48 pixel pictures, each a different colour so the chosen one shows.
  ASSERT_EQ(std::system(("convert -size 16x16 xc:red -size 32x32 xc:lime -size 48x48 xc:blue '" + folder +
                         "multi.ico'").c_str()),
            0);
  // A red disc on transparent ground, 32 by 32.
  ASSERT_EQ(std::system(("convert -size 32x32 xc:none -fill red -draw 'circle 15.5,15.5 15.5,2' '" + folder +
                         "disc.ico'").c_str()),
            0);
  struct Case {
    const char* file;
    int width, height;
    Colour centre;
  } cases[] = {
      {"multi.ico", 16, 16, kRed},                          // exact fit
      {"multi.ico", 32, 32, gfx::MakeColour(0, 255, 0)},   // exact fit
      {"multi.ico", 44, 44, kBlue},                         // nearest is 48
      {"multi.ico", 0, 0, kRed},                            // no size asked: the first of the deepest pictures
  };
  for (const Case& c : cases) {
    IconPicture icon;
    std::string error;
    ASSERT_TRUE(gfx::ReadIconFile(folder + c.file, c.width, c.height, icon, error)) << error;
    EXPECT_EQ(icon.width(), c.width == 44 ? 48 : c.width ? c.width : 16);
    EXPECT_EQ(icon.colour.GetPixel(icon.width() / 2, icon.height() / 2), c.centre) << c.file << " " << c.width;
    EXPECT_EQ(icon.alpha[static_cast<size_t>(icon.height() / 2) * icon.width() + icon.width() / 2], 255);
  }
  IconPicture disc;
  std::string error;
  ASSERT_TRUE(gfx::ReadIconFile(folder + "disc.ico", 32, 32, disc, error)) << error;
  EXPECT_EQ(disc.alpha[0], 0);                  // a corner is transparent
  EXPECT_EQ(disc.alpha[16 * 32 + 16], 255);     // the centre is opaque
  EXPECT_EQ(disc.colour.GetPixel(16, 16), kRed);
  std::error_code ignored;
  std::filesystem::remove_all(folder, ignored);
}

}  // namespace
