// Icon files: our writer read back with its transparency, the choice and scaling
// of pictures, drawing through the opacities, icons written by ImageMagick, and
// hostile files.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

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

IconPicture Read(const std::string& bytes, int width, int height) {
  IconPicture icon;
  std::string error;
  EXPECT_TRUE(gfx::ReadIcon(bytes, width, height, icon, error)) << error;
  return icon;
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

TEST(IconRoundTrip, RequestedSizeScalesAndZeroKeepsOwnSize) {
  const std::string file = TwoColourIcon(16);
  const IconPicture own = Read(file, 0, 0);
  EXPECT_EQ(own.width(), 16);
  const IconPicture big = Read(file, 32, 64);
  ASSERT_EQ(big.width(), 32);
  ASSERT_EQ(big.height(), 64);
  EXPECT_EQ(big.colour.GetPixel(15, 40), kRed);
  EXPECT_EQ(big.colour.GetPixel(16, 40), kBlue);
  EXPECT_EQ(big.alpha[31 * 32 + 15], 0);
  EXPECT_EQ(big.alpha[32 * 32 + 15], 255);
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
      {"only a PNG picture", png, 0, "PNG icon pictures are not supported"},
      {"picture wider than the limits", hugeDib, 0, "invalid icon size"},
      {"picture cut short", good.substr(0, 22 + 60), 0, "truncated icon file"},
      {"requested size beyond the limits", good, 100000, "icon size too large"},
  };
  for (const Case& c : cases) {
    IconPicture icon;
    std::string error;
    EXPECT_FALSE(gfx::ReadIcon(c.bytes, c.width, c.width, icon, error)) << c.name;
    EXPECT_EQ(error, c.error) << c.name;
    EXPECT_EQ(icon.width(), 0) << c.name;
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
      {"multi.ico", 44, 44, kBlue},                         // nearest is 48, scaled down
      {"multi.ico", 0, 0, kRed},                            // no size asked: the first of the deepest pictures
  };
  for (const Case& c : cases) {
    IconPicture icon;
    std::string error;
    ASSERT_TRUE(gfx::ReadIconFile(folder + c.file, c.width, c.height, icon, error)) << error;
    EXPECT_EQ(icon.width(), c.width ? c.width : 16);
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
