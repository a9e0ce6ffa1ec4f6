// Image effects: pixel-exact results of the stretch copy, effects copy, deform,
// translucent fill, brush mask, comparison, rotation and copy modes, and random
// parameters on small images that must stay inside every image (the sanitizer
// run checks the memory side).
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "gfx/image/ImageEffects.h"
#include "gfx/image/RasterCopy.h"

namespace {

using gfx::Colour;
using gfx::Image;
using gfx::Rect;

constexpr Colour kWhite = 0xFFFFFF;
constexpr Colour kBlue = 0xFF0000;
constexpr Colour kGreen = 0x00FF00;
constexpr Colour kRed = 0x0000FF;

// An image whose pixel (x, y) has the colour y * 256 + x + 1 (distinct, not black).
Image Numbered(int width, int height, int bits = 24) {
  Image image(width, height, bits);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) image.SetPixel(x, y, static_cast<Colour>(y * 256 + x + 1));
  return image;
}

Image Filled(int width, int height, Colour colour, int bits = 24) {
  Image image(width, height, bits);
  image.Fill(colour);
  return image;
}

std::vector<Colour> Row(const Image& image, int y) {
  std::vector<Colour> colours;
  for (int x = 0; x < image.width(); ++x) colours.push_back(image.GetPixel(x, y));
  return colours;
}

gfx::EffectParameters Strengths(int blue, int green, int red) {
  gfx::EffectParameters e;
  e.strength[0] = blue, e.strength[1] = green, e.strength[2] = red;
  return e;
}

TEST(EffectsCopy, FullStrengthUnstretchedEqualsPlainCopy) {
  Image source = Numbered(7, 5);
  Image viaEffects = Filled(9, 6, 0x123456), viaPlain = Filled(9, 6, 0x123456);
  const Rect from{1, 1, 5, 3}, to{2, 2, 5, 3};
  gfx::EffectsCopy(source, from, viaEffects, to, gfx::EffectParameters{}, {}, false, 0);
  gfx::PlainCopy(source, from, viaPlain, 2, 2);
  for (int y = 0; y < 6; ++y) EXPECT_EQ(Row(viaEffects, y), Row(viaPlain, y)) << y;
  EXPECT_EQ(viaEffects.GetPixel(2, 2), source.GetPixel(1, 1));
}

// One source pixel blended onto one target pixel by the channel strengths.
TEST(EffectsCopy, BlendArithmetic) {
  struct Case {
    Colour target, source;
    int blue, green, red;
    Colour result;
  } cases[] = {
      {0x000000, kWhite, 50, 50, 50, 0x7F7F7F},    // (255 - 0) * 50 / 100 = 127
      {0xFFFFFF, 0x000000, 50, 50, 50, 0x808080},  // 255 + (-255 * 50 / 100 = -127) = 128
      {0x000000, kWhite, 200, 100, 0, 0xFEFF00},   // blue overshoots to 510 = 254 mod 256; red disabled
      {0x646464, 0xC8C8C8, 150, 150, 150, 0xFAFAFA},  // 100 + 100 * 150 / 100 = 250
      {0x000000, 0xC8C8C8, 150, -5, 150, 0x2C002C},   // 300 mod 256 = 44; green disabled
      {0x0A0A0A, 0x000000, 33, 33, 33, 0x070707},     // 10 - 10 * 33 / 100 (3) = 7
  };
  for (const Case& c : cases) {
    Image source = Filled(1, 1, c.source), target = Filled(1, 1, c.target);
    gfx::EffectsCopy(source, {0, 0, 1, 1}, target, {0, 0, 1, 1}, Strengths(c.blue, c.green, c.red), {}, false, 0);
    EXPECT_EQ(target.GetPixel(0, 0), c.result) << std::hex << c.target << " " << c.source;
  }
}

// Every pair of target and source bytes, through the row kernels of the common
// case (one strength for all channels) and the per-channel tables.
TEST(EffectsCopy, EveryByteCombination) {
  Image source(256, 256, 24), start(256, 256, 24);
  for (int y = 0; y < 256; ++y)
    for (int x = 0; x < 256; ++x) source.SetPixel(x, y, gfx::MakeColour(x, x, x)), start.SetPixel(x, y, gfx::MakeColour(y, y, y));
  for (int percent : {1, 7, 33, 50, 99, 100, 101, 127, 128, 129, 150, 255, 1000}) {
    for (bool uniform : {true, false}) {
      Image target = start;
      const gfx::EffectParameters e = uniform ? Strengths(percent, percent, percent) : Strengths(1, percent, percent);
      gfx::EffectsCopy(source, {0, 0, 256, 256}, target, {0, 0, 256, 256}, e, {}, false, 0);
      for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 256; ++x) {
          const int expected = (y + (x - y) * percent / 100) & 255;
          ASSERT_EQ(gfx::RedOf(target.GetPixel(x, y)) | uniform << 8, expected | uniform << 8) << percent << " " << x << "," << y;
        }
    }
  }
}

TEST(EffectsCopy, ChannelCycleRunsAcrossRows) {
  // Mode 1, E10 = 2: green, red, blue, green ... over the processed pixels.
  Image source = Filled(3, 2, kWhite), target = Filled(3, 2, 0);
  gfx::EffectParameters e;
  e.mode = 1;
  gfx::EffectsCopy(source, {0, 0, 3, 2}, target, {0, 0, 3, 2}, e, {}, false, 0);
  EXPECT_EQ(Row(target, 0), (std::vector<Colour>{kGreen, kRed, kBlue}));
  EXPECT_EQ(Row(target, 1), (std::vector<Colour>{kGreen, kRed, kBlue}));
  // With E10 = 3 the counter also takes the value 3, which blends nothing.
  target.Fill(0);
  e.cycle = 3;
  gfx::EffectsCopy(source, {0, 0, 3, 2}, target, {0, 0, 3, 2}, e, {}, false, 0);
  EXPECT_EQ(Row(target, 0), (std::vector<Colour>{kGreen, kRed, 0}));
  EXPECT_EQ(Row(target, 1), (std::vector<Colour>{kBlue, kGreen, kRed}));
}

TEST(EffectsCopy, HoldModeRepeatsTheBytesTakenAtZero) {
  Image source = Numbered(5, 1), target = Filled(5, 1, 0x808080);
  gfx::EffectParameters e;
  e.mode = 2;
  e.strength[0] = 0;  // blue disabled: its held byte stays 0
  gfx::EffectsCopy(source, {0, 0, 5, 1}, target, {0, 0, 5, 1}, e, {}, false, 0);
  // Counter 1, 2 (nothing held yet: black), 0 (takes source pixel 2: 0x000003), 1, 2.
  EXPECT_EQ(Row(target, 0), (std::vector<Colour>{0, 0, 3, 3, 3}));
}

TEST(EffectsCopy, BlockModeStepsOneFurtherThanStored) {
  Image source = Numbered(4, 4), target = Filled(4, 4, 0);
  gfx::EffectParameters e;
  e.mode = 3;  // stored steps stay 1; the copy steps by 2
  for (int run = 0; run < 2; ++run) {
    gfx::EffectsCopy(source, {0, 0, 4, 4}, target, {0, 0, 4, 4}, e, {}, false, 0);
    const Colour a = source.GetPixel(0, 0), b = source.GetPixel(2, 0), c = source.GetPixel(0, 2), d = source.GetPixel(2, 2);
    EXPECT_EQ(Row(target, 0), (std::vector<Colour>{a, a, b, b}));
    EXPECT_EQ(Row(target, 1), (std::vector<Colour>{a, a, b, b}));
    EXPECT_EQ(Row(target, 3), (std::vector<Colour>{c, c, d, d}));
    EXPECT_EQ(e.columnStep, 1);
  }
  // A block at the last column and row is cut at the image's edges.
  Image edge = Filled(3, 3, 0);
  gfx::EffectsCopy(source, {0, 0, 3, 3}, edge, {0, 0, 3, 3}, e, {}, false, 0);
  EXPECT_EQ(Row(edge, 2), (std::vector<Colour>{source.GetPixel(0, 2), source.GetPixel(0, 2), source.GetPixel(2, 2)}));
}

TEST(EffectsCopy, TransparentColourIsLeftOut) {
  Image source = Filled(3, 1, kRed);
  source.SetPixel(1, 0, kGreen);
  for (int32_t key : {static_cast<int32_t>(kRed), -1}) {  // -1: the colour of source (0, 0)
    Image target = Filled(3, 1, kBlue);
    gfx::EffectsCopy(source, {0, 0, 3, 1}, target, {0, 0, 3, 1}, gfx::EffectParameters{}, {}, true, key);
    EXPECT_EQ(Row(target, 0), (std::vector<Colour>{kBlue, kGreen, kBlue})) << key;
  }
}

TEST(EffectsCopy, ChannelShiftsReadNeighbouringBytes) {
  Image source(2, 1, 24), target = Filled(2, 1, 0);
  source.SetPixel(0, 0, 0x030201);  // bytes 03 02 01
  source.SetPixel(1, 0, 0x060504);  // bytes 06 05 04
  gfx::EffectParameters e;
  e.shift[0] = 3;  // blue from the next pixel's blue
  e.shift[2] = 2;  // red from four bytes on: next pixel's green, clamped on the last pixel
  gfx::EffectsCopy(source, {0, 0, 2, 1}, target, {0, 0, 2, 1}, e, {}, false, 0);
  EXPECT_EQ(target.GetPixel(0, 0), 0x060205u);
  EXPECT_EQ(target.GetPixel(1, 0), 0x040504u);  // blue and red clamped to the last byte (red 04)
}

TEST(Deform, CornerOffsets) {
  struct Case {
    std::array<int32_t, 4> pull;
    int32_t c, r, offset;
  } cases[] = {
      {{10, 0, 0, 0}, 0, 0, 10},     // top-left reads 10 to the right
      {{10, 0, 0, 0}, 99, 99, 0},    // bottom-right: 1 * (1 * 10) / 10000
      {{10, 0, 0, 0}, 50, 50, 2},    // 50 * 500 / 10000
      {{0, 10, 0, 0}, 99, 0, -9},    // top-right pulls left: 99 * 1000 / 10000
      {{0, 0, 10, 0}, 0, 99, 9},     // bottom-left pulls right
      {{0, 0, 0, 10}, 99, 99, -9},   // bottom-right pulls left
      {{-10, 0, 0, 0}, 0, 0, 0},     // only values above 0 act
  };
  for (const Case& c : cases) {
    gfx::DeformParameters d;
    d.pull = c.pull;
    EXPECT_EQ(gfx::DeformOffset(c.c, c.r, 100, 100, d), c.offset) << c.c << "," << c.r;
  }
}

TEST(StretchCopy, DeformMovesTheSampledColumn) {
  Image source = Numbered(200, 100), target(100, 100, 32);
  gfx::DeformParameters d;
  d.pull[0] = 10;
  gfx::StretchCopy(source, {0, 0, 100, 100}, target, {0, 0, 100, 100}, gfx::EffectParameters{}, d);
  EXPECT_EQ(target.GetPixel(0, 0), source.GetPixel(10, 0));
  EXPECT_EQ(target.GetPixel(99, 99), source.GetPixel(99, 99));
  EXPECT_EQ(target.GetPixel(50, 50), source.GetPixel(52, 50));
  EXPECT_EQ(source.bits(), 32);  // both operands are switched to 32 bits
}

TEST(StretchCopy, ScalesByNearestPixel) {
  Image source = Numbered(2, 2), target(1, 1, 24);
  gfx::StretchCopy(source, {0, 0, 2, 2}, target, {1, 0, 4, 3}, gfx::EffectParameters{}, {});
  EXPECT_EQ(target.width(), 5);  // grown to the destination rectangle
  EXPECT_EQ(target.height(), 3);
  const Colour a = source.GetPixel(0, 0), b = source.GetPixel(1, 0), c = source.GetPixel(0, 1), d = source.GetPixel(1, 1);
  EXPECT_EQ(Row(target, 0), (std::vector<Colour>{0, a, a, b, b}));
  EXPECT_EQ(Row(target, 1), (std::vector<Colour>{0, a, a, b, b}));  // row 1 * 2 / 3 = 0
  EXPECT_EQ(Row(target, 2), (std::vector<Colour>{0, c, c, d, d}));
}

TEST(StretchCopy, BlockModeAndNegativePlaces) {
  Image source = Numbered(4, 2), target = Filled(4, 2, 0);
  gfx::EffectParameters e;
  e.mode = 1;  // block-writing: steps 2, 2 by 2 blocks
  gfx::StretchCopy(source, {0, 0, 4, 2}, target, {0, 0, 4, 2}, e, {});
  const Colour a = source.GetPixel(0, 0), b = source.GetPixel(2, 0);
  EXPECT_EQ(Row(target, 0), (std::vector<Colour>{a, a, b, b}));
  EXPECT_EQ(Row(target, 1), (std::vector<Colour>{a, a, b, b}));
  // Destination columns left of the image are skipped in the plain mode.
  Image shifted = Filled(3, 1, 0);
  gfx::StretchCopy(source, {0, 0, 3, 1}, shifted, {-1, 0, 3, 1}, gfx::EffectParameters{}, {});
  EXPECT_EQ(Row(shifted, 0), (std::vector<Colour>{source.GetPixel(1, 0), source.GetPixel(2, 0), 0}));
}

TEST(StretchCopy, StepsOfZeroFinish) {
  Image source = Numbered(3, 3), target = Filled(3, 3, 0);
  gfx::EffectParameters e;
  e.columnStep = 0;
  e.rowStep = 65536;  // 0 as a 16-bit value
  gfx::StretchCopy(source, {0, 0, 3, 3}, target, {0, 0, 3, 3}, e, {});
  EXPECT_EQ(Row(target, 2), Row(source, 2));
  e.columnStep = 2;
  target.Fill(0);
  gfx::EffectsCopy(source, {0, 0, 3, 3}, target, {0, 0, 3, 3}, e, {}, false, 0);
  EXPECT_EQ(Row(target, 1), (std::vector<Colour>{source.GetPixel(0, 1), 0, source.GetPixel(2, 1)}));
}

TEST(TranslucentFill, RectanglePastTheBottomKeepsItsWidth) {
  Image image = Filled(4, 3, 0);
  gfx::TranslucentFill(image, {1, 1, 2, 10}, kRed, 50);
  EXPECT_EQ(Row(image, 0), (std::vector<Colour>{0, 0, 0, 0}));
  EXPECT_EQ(Row(image, 1), (std::vector<Colour>{0, 0x7F, 0x7F, 0}));
  EXPECT_EQ(Row(image, 2), (std::vector<Colour>{0, 0x7F, 0x7F, 0}));
  EXPECT_EQ(image.height(), 3);
  // A negative corner moves to 0 without shortening the rectangle.
  Image moved = Filled(4, 1, 0);
  gfx::TranslucentFill(moved, {-2, 0, 3, 1}, kWhite, 100);
  EXPECT_EQ(Row(moved, 0), (std::vector<Colour>{kWhite, kWhite, kWhite, 0}));
  // Starting past the image does nothing.
  gfx::TranslucentFill(moved, {5, 0, 3, 1}, kGreen, 100);
  EXPECT_EQ(moved.width(), 4);
}

TEST(BrushMask, ChannelActsAsPercentMask) {
  Image mask(3, 1, 24), target = Filled(3, 1, 0);
  mask.SetPixel(0, 0, 0x0000FF);  // red 255: full
  mask.SetPixel(1, 0, 0x000080);  // red 128: 128 * 100 / 255 = 50
  mask.SetPixel(2, 0, 0xFF0000);  // red 0 (blue does not count)
  gfx::BrushMask(mask, {0, 0, 3, 1}, target, 0, 0, kWhite, 100, 2);
  EXPECT_EQ(Row(target, 0), (std::vector<Colour>{kWhite, 0x7F7F7F, 0}));
  Image blue = Filled(3, 1, 0);
  gfx::BrushMask(mask, {0, 0, 3, 1}, blue, 1, 0, kGreen, 50, 0);  // blue channel, half strength
  EXPECT_EQ(blue.width(), 4);
  EXPECT_EQ(Row(blue, 0), (std::vector<Colour>{0, 0, 0, 0x007F00}));
}

TEST(Compare, FirstDifferenceAndIgnoredColour) {
  Image a = Numbered(5, 4), b = Numbered(5, 4);
  gfx::Comparison same = gfx::CompareImages(a, {0, 0, 5, 4}, b, 0, 0, 0);
  EXPECT_EQ(same.colour, -1);
  EXPECT_EQ(same.column, 0);
  EXPECT_EQ(same.row, 0);
  a.SetPixel(3, 2, 0x00ABCD);
  a.SetPixel(1, 3, 0x111111);
  gfx::Comparison found = gfx::CompareImages(a, {1, 1, 4, 3}, b, 1, 1, 0);
  EXPECT_EQ(found.colour, 0x00ABCD);
  EXPECT_EQ(found.column, 2);  // relative to the rectangle
  EXPECT_EQ(found.row, 1);
  // Pixels of b in the ignored colour are left out.
  Image key = Filled(5, 4, 0x445566);
  EXPECT_EQ(gfx::CompareImages(a, {0, 0, 5, 4}, key, 0, 0, 0x445566).colour, -1);
  // Growth: comparing past a's edge grows it (black) and finds b's pixel differs.
  Image small = Filled(1, 1, 0);
  gfx::Comparison grown = gfx::CompareImages(small, {0, 0, 2, 1}, b, 0, 0, 0x999999);
  EXPECT_EQ(small.width(), 2);
  EXPECT_EQ(grown.colour, 0);
  EXPECT_EQ(grown.column, 0);
}

TEST(Rotate, QuarterTurnsBothWays) {
  const Colour p = 0x112233, q = 0x445566;
  Image source(2, 1, 24);
  source.SetPixel(0, 0, p), source.SetPixel(1, 0, q);
  Image left(1, 1, 24), right(1, 1, 24);
  gfx::RotateQuarter(source, left, false);
  EXPECT_EQ(left.width(), 1);
  EXPECT_EQ(left.height(), 2);
  EXPECT_EQ(left.GetPixel(0, 0), q);  // Q above P
  EXPECT_EQ(left.GetPixel(0, 1), p);
  gfx::RotateQuarter(source, right, true);
  EXPECT_EQ(right.GetPixel(0, 0), p);  // P above Q
  EXPECT_EQ(right.GetPixel(0, 1), q);
  EXPECT_EQ(right.bits(), 32);

  // A 3 by 2 image turned clockwise and into itself.
  Image self = Numbered(3, 2);
  const Image original = self;
  gfx::RotateQuarter(self, self, true);
  EXPECT_EQ(self.width(), 3);
  EXPECT_EQ(self.height(), 3);
  for (int r = 0; r < 2; ++r)
    for (int c = 0; c < 3; ++c) EXPECT_EQ(self.GetPixel(1 - r, c), original.GetPixel(c, r)) << c << "," << r;
}

TEST(CopyModes, TruthTablesAndRows) {
  // With pattern 0xF0, source 0xCC and destination 0xAA every operation yields its own table byte.
  for (const char* name : {"dstinvert", "mergecopy", "mergepaint", "notsrccopy", "notsrcerase", "patcopy",
                           "patinvert", "srcand", "srccopy", "srcerase", "srcinvert"}) {
    const auto code = gfx::CopyModeCode(name);
    ASSERT_TRUE(code) << name;
    EXPECT_EQ(gfx::ApplyRasterOperation(*code, 0xF0, 0xCC, 0xAA) & 0xFF, (*code >> 16) & 0xFF) << name;
  }
  EXPECT_FALSE(gfx::CopyModeCode("SRCCOPY"));

  struct Case {
    const char* mode;
    Colour result;
  } cases[] = {
      {"srccopy", 0x0F0F0F}, {"srcand", 0x0F000F}, {"srcinvert", 0xF00F00}, {"dstinvert", 0x00FFF0},
      {"patcopy", 0x00FF00}, {"notsrccopy", 0xF0F0F0},
  };
  for (const Case& c : cases) {
    Image source = Filled(2, 2, 0x0F0F0F), target = Filled(3, 3, 0xFF000F);
    target.surface().copyMode = *gfx::CopyModeCode(c.mode);
    target.surface().brush.colour = kGreen;
    gfx::PlainCopy(source, {0, 0, 2, 2}, target, 1, 1);
    EXPECT_EQ(target.GetPixel(0, 0), 0xFF000Fu) << c.mode;
    EXPECT_EQ(target.GetPixel(2, 2), c.result) << c.mode;
  }
}

TEST(CopyModes, PlainCopyConvertsAndOverlaps) {
  Image source = Numbered(4, 1, 32), target(4, 1, 15);
  gfx::PlainCopy(source, {0, 0, 4, 1}, target, 0, 0);
  EXPECT_EQ(target.bits(), 15);
  EXPECT_EQ(target.GetPixel(0, 0), 0u);  // colour 1 loses its low bits in 5-5-5
  Image self = Numbered(4, 1);
  const Image original = self;
  gfx::PlainCopy(self, {0, 0, 3, 1}, self, 1, 0);
  EXPECT_EQ(Row(self, 0), (std::vector<Colour>{original.GetPixel(0, 0), original.GetPixel(0, 0),
                                               original.GetPixel(1, 0), original.GetPixel(2, 0)}));
}

TEST(CopyRectangle, ChoosesTheCopy) {
  Image source = Filled(2, 2, 0x0F0F0F);
  // Plain copy under the copy mode when nothing blends and the sizes match.
  Image plain = Filled(2, 2, 0xFF0000);
  plain.surface().copyMode = *gfx::CopyModeCode("srcinvert");
  gfx::CopyRectangle(source, plain, {{0, 0, 2, 2}, {1, 1, 2, 2}}, gfx::EffectParameters{}, {});
  EXPECT_EQ(plain.width(), 3);
  EXPECT_EQ(plain.GetPixel(2, 2), 0x0F0F0Fu);  // grown area was black: 0 XOR source
  EXPECT_EQ(plain.GetPixel(1, 1), 0xF00F0Fu);
  EXPECT_EQ(plain.bits(), 24);
  // A strength other than 100 takes the effects copy (copy mode unused).
  Image blended = Filled(2, 2, 0);
  blended.surface().copyMode = *gfx::CopyModeCode("srcinvert");
  gfx::CopyRectangle(source, blended, {{0, 0, 2, 2}, {0, 0, 2, 2}}, Strengths(100, 100, 0), {});
  EXPECT_EQ(blended.GetPixel(0, 0), 0x0F0F00u);
  // Different sizes without blending: the stretch copy (32 bits).
  Image stretched = Filled(1, 1, 0);
  gfx::CopyRectangle(source, stretched, {{0, 0, 2, 2}, {0, 0, 4, 4}}, gfx::EffectParameters{}, {});
  EXPECT_EQ(stretched.bits(), 32);
  EXPECT_EQ(stretched.GetPixel(3, 3), 0x0F0F0Fu);
}

// Random rectangles, steps, shifts, deforms and modes on small images: nothing
// may touch memory outside the images and no loop may hang.
TEST(Effects, RandomParametersStayInside) {
  std::mt19937 random(7);
  auto pick = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
  for (int round = 0; round < 8000; ++round) {
    Image source = Numbered(pick(0, 9), pick(0, 9), pick(0, 1) ? 24 : 32);
    Image target = Numbered(pick(0, 9), pick(0, 9), pick(0, 1) ? 8 : 24);
    const Rect from{pick(-12, 12), pick(-12, 12), pick(-12, 20), pick(-12, 20)};
    const Rect to{pick(-12, 12), pick(-12, 12), pick(-12, 20), pick(-12, 20)};
    gfx::EffectParameters e;
    for (int n = 1; n <= 10; ++n) e[n] = pick(-300, 300);
    e.mode = pick(-1, 4);
    e.columnStep = pick(-2, 3);
    e.rowStep = pick(-2, 3);
    if (round % 5 == 0) e.SetStrengths(pick(-10, 140));  // the row kernels take equal strengths
    gfx::DeformParameters d;
    for (int32_t& pull : d.pull) pull = pick(0, 3) == 0 ? pick(-50, 50) : 0;
    switch (round % 8) {
      case 0: gfx::EffectsCopy(source, from, target, to, e, d, pick(0, 1), pick(-1, 3)); break;
      case 1: gfx::StretchCopy(source, from, target, to, e, d); break;
      case 2: gfx::TranslucentFill(target, to, 0x123456, e.strength[0]); break;
      case 3: gfx::BrushMask(source, from, target, to.x, to.y, 0x654321, e.strength[1], pick(-1, 3)); break;
      case 4: gfx::CompareImages(target, to, source, from.x, from.y, 0); break;
      case 5: gfx::RotateQuarter(source, pick(0, 1) ? source : target, pick(0, 1)); break;
      case 6: gfx::CopyRectangle(source, pick(0, 1) ? source : target, {from, to, pick(0, 1) == 1, -1}, e, d); break;
      default: gfx::PlainCopy(source, from, pick(0, 1) ? source : target, to.x, to.y); break;
    }
    ASSERT_TRUE(source.ok() && target.ok());
  }
  // Rectangles far beyond the size limits: growth is refused, nothing is written outside.
  Image source = Numbered(3, 3), target = Numbered(3, 3);
  gfx::EffectsCopy(source, {0, 0, 1 << 30, 1 << 30}, target, {0, 0, 1 << 30, 1 << 30}, Strengths(50, 50, 50), {}, false, 0);
  gfx::StretchCopy(source, {0, 0, 3, 3}, target, {2147483000, 2147483000, 1000, 1000}, gfx::EffectParameters{}, {});
  gfx::BrushMask(source, {0, 0, 2000000000, 2000000000}, target, 0, 0, 0, 100, 0);
  EXPECT_EQ(target.width(), 3);
}

// 16384 by 8192 pixels fit the byte limit at 16 bits but not at 24 or 32: the
// transforms leave such an image alone instead of reading it as wider pixels.
TEST(Effects, ImageTooLargeForTheWiderFormatIsLeftAlone) {
  Image huge(Image::kMaxDimension, Image::kMaxDimension / 2, 16);
  ASSERT_TRUE(huge.ok());
  huge.SetPixel(0, 0, kWhite);
  Image small = Filled(2, 2, kRed);
  gfx::EffectsCopy(small, {0, 0, 2, 2}, huge, {0, 0, 2, 2}, Strengths(50, 50, 50), {}, false, 0);
  gfx::StretchCopy(small, {0, 0, 2, 2}, huge, {0, 0, 4, 4}, gfx::EffectParameters{}, {});
  gfx::TranslucentFill(huge, {0, 0, 2, 2}, kRed, 50);
  gfx::BrushMask(small, {0, 0, 2, 2}, huge, 0, 0, kRed, 100, 2);
  EXPECT_EQ(gfx::CompareImages(huge, {0, 0, 2, 2}, small, 0, 0, 0).colour, -1);
  gfx::RotateQuarter(huge, small, true);
  EXPECT_EQ(huge.bits(), 16);
  EXPECT_EQ(huge.GetPixel(0, 0), kWhite);
  EXPECT_EQ(huge.GetPixel(1, 1), 0u);
  EXPECT_EQ(small.width(), 2);
}

}  // namespace
