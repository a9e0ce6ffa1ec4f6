// Image model: pixel formats and their conversions, growth, palettes, the drawing
// surface defaults, and the memory image table with its address rule.
#include <gtest/gtest.h>

#include "gfx/image/Image.h"
#include "gfx/image/ImageTable.h"
#include "gfx/image/Palette.h"

namespace {

using gfx::Colour;
using gfx::Image;

TEST(ImageModel, RowsArePaddedToFourBytes) {
  struct Case {
    int width, bits;
    size_t stride;
  } cases[] = {
      {1, 1, 4}, {33, 1, 8}, {9, 4, 8}, {5, 8, 8}, {3, 15, 8}, {2, 16, 4}, {5, 24, 16}, {3, 32, 12},
  };
  for (const Case& c : cases) {
    const Image image(c.width, 2, c.bits);
    EXPECT_EQ(image.stride(), c.stride) << c.width << "x" << c.bits;
  }
}

TEST(ImageModel, StoredBytesFollowTheDocumentedOrder) {
  Image image24(2, 1, 24);
  image24.SetPixel(1, 0, gfx::MakeColour(0x11, 0x22, 0x33));
  EXPECT_EQ(image24.Row(0)[3], 0x33);  // blue
  EXPECT_EQ(image24.Row(0)[4], 0x22);  // green
  EXPECT_EQ(image24.Row(0)[5], 0x11);  // red
  Image image32(1, 1, 32);
  image32.SetPixel(0, 0, 255);  // pure red
  EXPECT_EQ(image32.Row(0)[2], 255);
  EXPECT_EQ(image32.Row(0)[0] | image32.Row(0)[1] | image32.Row(0)[3], 0);
  Image image15(1, 1, 15);
  image15.SetPixel(0, 0, gfx::MakeColour(255, 0, 0));
  EXPECT_EQ(image15.GetRaw(0, 0), 0x7C00u);
  Image image16(1, 1, 16);
  image16.SetPixel(0, 0, gfx::MakeColour(0, 255, 0));
  EXPECT_EQ(image16.GetRaw(0, 0), 0x07E0u);
  Image image1(9, 1, 1);
  image1.SetPixel(0, 0, 0xFFFFFF);
  image1.SetPixel(8, 0, 0xFFFFFF);
  EXPECT_EQ(image1.Row(0)[0], 0x80);  // leftmost pixel in the high bit
  EXPECT_EQ(image1.Row(0)[1], 0x80);
  Image image4(2, 1, 4);
  image4.SetPixel(1, 0, 0x0000FF);  // red is entry 9 of the 16-colour palette
  EXPECT_EQ(image4.Row(0)[0], 0x09);
}

// A colour stored in each format and read back.
TEST(ImageModel, ColoursThroughEveryFormat) {
  struct Case {
    int bits;
    Colour in, out;
  } cases[] = {
      {1, 0x808080, 0xFFFFFF},  // nearer white than black
      {1, 0x7F7F7F, 0x000000},
      {4, 0x0000F0, 0x0000FF},  // the pure red entry
      {4, 0xC0C0C0, 0xC0C0C0},  // silver is in the set
      {8, 0x336699, 0x336699},  // on the colour cube
      {8, 0x0A0A0A, 0x0C0C0C},  // a grey between the cube steps: first extra grey (6) vs 12
      {15, 0xFFFFFF, 0xFFFFFF},
      {15, 0x070707, 0x000000},  // low three bits drop
      {15, 0x081018, gfx::MakeColour(0x18, 0x10, 0x08)},
      {16, 0x00FC00, 0x00FF00},  // 6-bit green 63 widens to 255
      {16, 0x000400, 0x000400},
      {24, 0x123456, 0x123456},
      {32, 0x123456, 0x123456},
  };
  for (const Case& c : cases) {
    Image image(1, 1, c.bits);
    image.SetPixel(0, 0, c.in);
    EXPECT_EQ(image.GetPixel(0, 0), c.out) << "bits " << c.bits << " colour " << std::hex << c.in;
  }
}

TEST(ImageModel, NearestGreyMatchesAFullSearch) {
  // The 8-bit standard palette uses a shortcut; compare it with a plain search.
  const auto& palette = gfx::StandardPalette(8);
  gfx::PaletteMatcher matcher(palette);
  std::vector<gfx::PaletteEntry> copy = palette;
  copy[0].unused = 1;  // not the standard palette any more: full search
  gfx::PaletteMatcher full(copy);
  for (uint32_t c = 0; c < 0x1000000; c += 0x010305 * 7 + 11) {
    ASSERT_EQ(matcher.Nearest(c), full.Nearest(c)) << std::hex << c;
  }
  for (int v = 0; v < 256; ++v) ASSERT_EQ(matcher.Nearest(gfx::MakeColour(v, v, v)), full.Nearest(gfx::MakeColour(v, v, v)));
}

TEST(ImageModel, ConversionsRoundTripWhatTheNarrowFormatHolds) {
  // Every 15 and 16-bit value survives a trip through 24 and 32 bits.
  for (int bits : {15, 16}) {
    Image image(256, 256, bits);
    for (int y = 0; y < 256; ++y)
      for (int x = 0; x < 256; ++x) image.SetRaw(x, y, static_cast<uint32_t>(y * 256 + x) & (bits == 15 ? 0x7FFF : 0xFFFF));
    Image wide = image;
    wide.SetFormat(24);
    wide.SetFormat(32);
    wide.SetFormat(bits);
    for (int y = 0; y < 256; ++y)
      for (int x = 0; x < 256; ++x) ASSERT_EQ(wide.GetRaw(x, y), image.GetRaw(x, y)) << bits << " " << x << "," << y;
  }
  // Palette formats keep indices and palette when widening among themselves.
  Image four(3, 1, 4);
  four.SetRaw(0, 0, 13), four.SetRaw(1, 0, 2), four.SetRaw(2, 0, 15);
  four.SetFormat(8);
  EXPECT_EQ(four.GetRaw(0, 0), 13u);
  EXPECT_EQ(four.GetPixel(0, 0), 0xFF00FFu);
  EXPECT_EQ(four.palette().size(), 256u);
  // 24 to 32 writes the unused byte 0; 32 to 24 drops it.
  Image image(2, 2, 24);
  image.SetPixel(1, 1, 0xABCDEF);
  image.SetFormat(32);
  EXPECT_EQ(image.Row(1)[7], 0);
  EXPECT_EQ(image.GetPixel(1, 1), 0xABCDEFu);
  image.SetFormat(1);
  EXPECT_EQ(image.GetPixel(1, 1), 0xFFFFFFu);
  EXPECT_EQ(image.GetPixel(0, 0), 0u);
  image.SetFormat(12);  // not a format: nothing changes
  EXPECT_EQ(image.bits(), 1);
}

TEST(ImageModel, GrowthKeepsPixelsAndAddsBlack) {
  for (int bits : {1, 4, 8, 15, 16, 24, 32}) {
    Image image(3, 2, bits);
    image.Fill(0xFFFFFF);
    ASSERT_TRUE(image.GrowTo(5, 1));  // wider, never lower
    EXPECT_EQ(image.width(), 5);
    EXPECT_EQ(image.height(), 2);
    EXPECT_EQ(image.GetPixel(2, 1), 0xFFFFFFu) << bits;
    EXPECT_EQ(image.GetPixel(3, 0), 0u) << bits;
    EXPECT_TRUE(image.GrowTo(-4, 2));  // smaller edges change nothing
    EXPECT_EQ(image.width(), 5);
  }
}

TEST(ImageModel, SizesBeyondTheLimitsAreRefused) {
  Image image(4, 4, 24);
  EXPECT_FALSE(image.GrowTo(Image::kMaxDimension + 1, 1));
  EXPECT_FALSE(image.Resize(-1, 4));
  EXPECT_FALSE(image.Resize(Image::kMaxDimension, Image::kMaxDimension));  // 1 GiB at 32 bits... 768 MiB at 24
  EXPECT_EQ(image.width(), 4);
  EXPECT_EQ(image.height(), 4);
  const Image tooBig(1 << 20, 1, 24);
  EXPECT_TRUE(tooBig.empty());
  EXPECT_EQ(image.GetPixel(-1, 0), 0u);  // outside reads black, writes nothing
  image.SetPixel(4, 0, 255);
}

TEST(ImageModel, SurfaceStartsAsTheDrawingDefaults) {
  Image image;
  EXPECT_EQ(image.surface().copyMode, 0x00CC0020u);
  EXPECT_EQ(image.surface().pen.width, 1);
  EXPECT_EQ(image.surface().font.height, -11);
  image.surface().font.SetSize(12);
  EXPECT_EQ(image.surface().font.height, -16);
  image.surface().font.SetHeight(-20);
  EXPECT_EQ(image.surface().font.size, 15);
  // Copying pixels keeps the target's own surface.
  Image other(2, 3, 8);
  image.AssignPixels(other);
  EXPECT_EQ(image.bits(), 8);
  EXPECT_EQ(image.surface().font.size, 15);
}

class TwoWindows : public gfx::WindowImageSource {
 public:
  Image* WindowImage(int index) override { return index == 0 ? &main : index == 3 ? &third : nullptr; }
  Image main, third;
};

TEST(ImageTable, AddressRule) {
  gfx::ImageTable table;
  TwoWindows windows;
  EXPECT_EQ(table.Resolve("main", &windows), &windows.main);
  EXPECT_EQ(table.Resolve("m", &windows), &windows.main);
  EXPECT_EQ(table.Resolve("0", &windows), &windows.main);
  EXPECT_EQ(table.Resolve("3", &windows), &windows.third);
  EXPECT_EQ(table.Resolve("7", &windows), nullptr);  // no such window
  EXPECT_EQ(table.Resolve("255", &windows), nullptr);
  EXPECT_EQ(table.Resolve("-256", &windows), nullptr);
  EXPECT_EQ(table.Resolve("x", &windows), nullptr);
  EXPECT_EQ(table.Resolve("", &windows), nullptr);
  EXPECT_EQ(table.Resolve("1.5", &windows), nullptr);
  EXPECT_EQ(table.Resolve("99999999999", &windows), nullptr);
  // A memory image is made on first use: 1 by 1, 24 bits, black.
  EXPECT_EQ(table.Exists(-3), 0);
  Image* third = table.Resolve("-3", &windows);
  ASSERT_NE(third, nullptr);
  EXPECT_EQ(third->width(), 1);
  EXPECT_EQ(third->bits(), 24);
  EXPECT_EQ(third->GetPixel(0, 0), 0u);
  EXPECT_EQ(table.Slot(2), third);
  EXPECT_EQ(table.Exists(-3), 1);
  EXPECT_EQ(table.Resolve("-3", nullptr), third);
  Image* last = table.Resolve("-255", nullptr);
  EXPECT_EQ(last, table.Slot(254));
  EXPECT_NE(last, nullptr);
}

TEST(ImageTable, CreateExistsDelete) {
  gfx::ImageTable table;
  EXPECT_EQ(table.Create(), -1);
  EXPECT_EQ(table.Create(), -2);
  EXPECT_TRUE(table.Delete(-1));
  EXPECT_EQ(table.Create(), -1);
  for (int n = 3; n <= 255; ++n) ASSERT_EQ(table.Create(), -n);
  EXPECT_EQ(table.Create(), std::nullopt);
  // slot = |address + 1|: 3 and -5 both name slot 4.
  EXPECT_EQ(table.Exists(3), 1);
  EXPECT_EQ(table.Exists(-256), -1);
  EXPECT_EQ(table.Exists(INT64_MIN), -1);
  EXPECT_FALSE(table.Delete(-300));
  EXPECT_TRUE(table.Delete(3));
  EXPECT_EQ(table.Exists(-5), 0);
}

}  // namespace
