// JPEG files: round trips through our encoder and decoder (colour, greyscale,
// quality), files written by ImageMagick, files ImageMagick reads back, and
// hostile files.
#include <gtest/gtest.h>

#include "gfx/image/ImageMagick.h"
#include <stdlib.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "gfx/image/JpegCodec.h"

namespace {

using gfx::Colour;
using gfx::Image;

// Four flat quadrants of 16 by 16 pixels (JPEG keeps flat blocks almost exact).
Image Quadrants() {
  // Quadrant borders fall on multiples of 16, which are edges of both 8 by 8 blocks and 16 by 16
  // subsampled blocks, so each block holds a single colour.
  Image image(32, 32, 24);
  const Colour colours[4] = {gfx::MakeColour(200, 30, 30), gfx::MakeColour(30, 200, 30), gfx::MakeColour(30, 30, 200),
                             gfx::MakeColour(240, 240, 240)};
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x) image.SetPixel(x, y, colours[(y / 16) * 2 + x / 16]);
  return image;
}

// Largest channel difference between two colours.
int Distance(Colour a, Colour b) {
  // Taking the worst channel rather than a sum means a tolerance such as 12 bounds every channel
  // on its own: 200,30,30 against 190,35,30 gives 10.
  return std::max({std::abs(gfx::RedOf(a) - gfx::RedOf(b)), std::abs(gfx::GreenOf(a) - gfx::GreenOf(b)),
                   std::abs(gfx::BlueOf(a) - gfx::BlueOf(b))});
}

// Largest difference away from the quadrant borders (subsampled colour bleeds
// a few pixels across them).
int MaxDistance(const Image& a, const Image& b) {
  int worst = 0;
  // Kept pixels are those whose offset inside their 16-pixel quadrant is 4 to 12 (|x % 16 - 8| <
  // 5), so x = 3 or 13 is skipped and x = 4 or 12 is kept, leaving a 9 by 9 centre per quadrant.
  // Only a's size is read, so b must be at least as large.
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x)
      if (std::abs(x % 16 - 8) < 5 && std::abs(y % 16 - 8) < 5)
        worst = std::max(worst, Distance(a.GetPixel(x, y), b.GetPixel(x, y)));
  return worst;
}

// Builds a size by size 24-bit image whose neighbouring pixels differ widely, giving the encoder
// detail to discard so that quality shows in file size. The product wraps in unsigned arithmetic,
// and & 0xFFFFFF keeps 24 colour bits.
Image Noise(int size) {
  Image noisy(size, size, 24);
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x)
      noisy.SetPixel(x, y, static_cast<Colour>((x * 7919 + y * 104729) * 2654435761u) & 0xFFFFFF);
  return noisy;
}

// EXPECT rather than ASSERT reports a failed read and still returns. The caller then gets the
// default Image, which its own size checks catch.
Image Decode(const std::string& bytes) {
  Image image;
  std::string error;
  EXPECT_TRUE(gfx::ReadJpeg(bytes, image, error)) << error;
  return image;
}

// On failure the test is marked failed and whatever out holds is returned, so callers comparing
// sizes or bytes keep running.
std::string Encode(const Image& image, gfx::JpegWriteOptions options) {
  std::string out, error;
  EXPECT_TRUE(gfx::WriteJpeg(image, options, out, error)) << error;
  return out;
}

TEST(JpegRoundTrip, ColourQuadrantsSurviveAtHighQuality) {
  const Image original = Quadrants();
  // Both settings of bestQuality are tried at quality 95, and streaming best names the pass that
  // failed.
  for (bool best : {true, false}) {
    gfx::JpegWriteOptions options;
    options.quality = 95;
    options.bestQuality = best;
    const Image back = Decode(Encode(original, options));
    ASSERT_EQ(back.width(), 32);
    ASSERT_EQ(back.height(), 32);
    EXPECT_EQ(back.bits(), 24);
    EXPECT_LE(MaxDistance(original, back), 12) << best;
  }
}

TEST(JpegRoundTrip, OtherPixelFormatsAreEncodedAsTheirColours) {
  Image palette = Quadrants();
  // SetFormat(4) converts the quadrants to another pixel format, and MaxDistance compares against
  // that converted image, so the check is that the encoder writes the colours those pixels resolve
  // to. {95} sets only the quality.
  ASSERT_TRUE(palette.SetFormat(4));
  const Image back = Decode(Encode(palette, {95}));
  EXPECT_LE(MaxDistance(palette, back), 12);
}

TEST(JpegRoundTrip, GreyscaleKeepsLuminanceOnly) {
  // {95, true} sets the quality and the second option, which this test expects to give grey
  // output. Sampling every fifth pixel checks that R = G = B across all four quadrants.
  const Image back = Decode(Encode(Quadrants(), {95, true}));
  for (int y = 0; y < 32; y += 5)
    for (int x = 0; x < 32; x += 5) {
      const Colour c = back.GetPixel(x, y);
      EXPECT_EQ(gfx::RedOf(c), gfx::GreenOf(c));
      EXPECT_EQ(gfx::GreenOf(c), gfx::BlueOf(c));
    }
  // Luminance of red 200,30,30 is about 0.299*200 + 0.587*30 + 0.114*30 = 81.
  EXPECT_NEAR(gfx::RedOf(back.GetPixel(4, 4)), 81, 3);
}

// Noise is used because its detail is what lower quality throws away, and sizes must strictly grow
// from quality 1 to 50 to 100.
TEST(JpegRoundTrip, LowerQualityGivesSmallerFiles) {
  const Image noisy = Noise(64);
  EXPECT_LT(Encode(noisy, {1}).size(), Encode(noisy, {50}).size());
  EXPECT_LT(Encode(noisy, {50}).size(), Encode(noisy, {100}).size());
  // Out-of-range qualities are clamped.
  EXPECT_EQ(Encode(noisy, {0}), Encode(noisy, {1}));
  // The comparison is byte for byte: 356 must give exactly the file of 100, as 0 gives that of 1.
  EXPECT_EQ(Encode(noisy, {356}), Encode(noisy, {100}));
}

TEST(JpegRoundTrip, EmptyImageIsNotWritten) {
  std::string out, error;
  // {} leaves every option at its default, and the message is compared in full.
  EXPECT_FALSE(gfx::WriteJpeg(Image(), {}, out, error));
  EXPECT_EQ(error, "an empty image cannot be written as JPEG");
}

TEST(JpegHostile, RefusedWithReasonAndImageUnchanged) {
  const std::string good = Encode(Quadrants(), {90});
  // A SOF0 with a width of 65000 and a height of 65000.
  std::string huge = good;
  // find locates the first FF C0 pair, the start-of-frame marker. A two-byte length and one
  // precision byte follow it, so the height sits at sof+5..6 and the width at sof+7..8, both
  // big-endian; FD E8 is 65000.
  const size_t sof = huge.find("\xFF\xC0");
  ASSERT_NE(sof, std::string::npos);
  huge[sof + 5] = static_cast<char>(0xFD), huge[sof + 6] = static_cast<char>(0xE8);
  huge[sof + 7] = static_cast<char>(0xFD), huge[sof + 8] = static_cast<char>(0xE8);
  std::string zeroWidth = good;
  // Only the width bytes are cleared, and the height stays 32.
  zeroWidth[sof + 7] = 0, zeroWidth[sof + 8] = 0;
  struct Case {
    const char* name;
    std::string bytes;
    const char* error;  // nullptr: any library message
  } cases[] = {
      {"empty", "", "not a JPEG file"},
      {"not a JPEG", "BM......", "not a JPEG file"},
      {"only the start marker", std::string("\xFF\xD8", 2) + "xx", nullptr},
      {"header cut short", good.substr(0, 30), nullptr},
      {"beyond the size limits", huge, "JPEG image too large"},
      {"zero width", zeroWidth, nullptr},
  };
  for (const Case& c : cases) {
    // The target starts as a 3 by 2 image so that a refused read can be seen to leave it alone;
    // only its width is compared.
    Image image(3, 2, 24);
    std::string error;
    EXPECT_FALSE(gfx::ReadJpeg(c.bytes, image, error)) << c.name;
    EXPECT_FALSE(error.empty()) << c.name;
    // Rows whose error is nullptr only require the message to be non-empty.
    if (c.error) {
      EXPECT_EQ(error, c.error) << c.name;
    }
    EXPECT_EQ(image.width(), 3) << c.name;
  }
}

TEST(JpegHostile, DataCutShortDecodesWhatIsThere) {
  const std::string good = Encode(Noise(64), {90});
  const Image whole = Decode(good);
  // Three quarters of the bytes keep the headers and the start of the scan. ReadJpeg must still
  // succeed, the size comes from the header, and the first row of blocks decodes completely, so
  // pixel 0,0 matches the whole file.
  const Image partial = Decode(good.substr(0, good.size() * 3 / 4));
  EXPECT_EQ(partial.width(), 64);
  EXPECT_EQ(partial.height(), 64);
  EXPECT_EQ(partial.GetPixel(0, 0), whole.GetPixel(0, 0));
}

// ImageMagick at test time (ImageMagick.h).
using gfxtest::HaveImageMagick;
using gfxtest::Output;
using gfxtest::TempFolder;

TEST(JpegInterop, FilesWrittenByImageMagick) {
  // The test skips rather than fails when convert is unavailable.
  if (!HaveImageMagick()) GTEST_SKIP() << "ImageMagick (convert) is not installed";
  TempFolder folder;
  struct Case {
    const char* name;
    const char* options;  // how ImageMagick writes it
    bool grey;
  } cases[] = {
      {"baseline 4:2:0", "-quality 95", false},
      {"progressive 4:4:4", "-quality 95 -interlace JPEG -sampling-factor 1x1", false},
      {"greyscale", "-quality 95 -colorspace Gray", true},
      {"CMYK", "-quality 95 -colorspace CMYK", false},
  };
  // Flat quadrants of red, green, blue and white, 32 by 32.
  const std::string source = folder.Path("q.ppm");
  // Two 16 by 16 swatches are joined side by side with +append, the second pair likewise inside
  // the parentheses, and -append stacks the two rows into the layout of Quadrants. A non-zero exit
  // status from std::system stops the test.
  ASSERT_EQ(std::system(("convert -size 16x16 xc:'rgb(200,30,30)' xc:'rgb(30,200,30)' +append \\( -size 16x16 "
                         "xc:'rgb(30,30,200)' xc:'rgb(240,240,240)' +append \\) -append '" + source + "'").c_str()),
            0);
  for (const Case& c : cases) {
    const std::string path = folder.Path(std::string(c.name) + ".jpg");
    // Every case converts the same PPM with its own options, so the cases differ only in how the
    // JPEG is encoded.
    ASSERT_EQ(std::system(("convert '" + source + "' " + c.options + " '" + path + "'").c_str()), 0) << c.name;
    Image image;
    std::string error;
    ASSERT_TRUE(gfx::ReadJpegFile(path, image, error)) << c.name << ": " << error;
    ASSERT_EQ(image.width(), 32) << c.name;
    ASSERT_EQ(image.height(), 32) << c.name;
    // ImageMagick's own decoding of the same file is the reference.
    const std::string rgb = Output("convert '" + path + "' -colorspace sRGB -depth 8 rgb:- 2>/dev/null");
    ASSERT_EQ(rgb.size(), 32u * 32 * 3) << c.name;
    int worst = 0;
    for (int i = 0; i < 32 * 32; ++i) {
      const Colour expected = gfx::MakeColour(static_cast<uint8_t>(rgb[i * 3]), static_cast<uint8_t>(rgb[i * 3 + 1]),
                                              static_cast<uint8_t>(rgb[i * 3 + 2]));
      // Byte triple i is pixel i % 32, i / 32, so i = 35 is pixel 3,1.
      worst = std::max(worst, Distance(expected, image.GetPixel(i % 32, i / 32)));
    }
    // A greyscale file must match ImageMagick's own decoding within 1 per channel, and colour
    // files within 6.
    EXPECT_LE(worst, c.grey ? 1 : 6) << c.name;
    if (!c.grey) {
      // Agreement with ImageMagick alone would pass if both decoders erred the same way, so a
      // point well inside the red quadrant is also held to its source colour. Grey files are
      // exempt because their grey is not that red.
      EXPECT_LE(Distance(image.GetPixel(3, 3), gfx::MakeColour(200, 30, 30)), 12) << c.name;
    }
  }
}

TEST(JpegInterop, ImageMagickReadsWhatWeWrite) {
  if (!HaveImageMagick()) GTEST_SKIP() << "ImageMagick (convert) is not installed";
  TempFolder folder;
  struct Case {
    int quality;
    bool grey;
    const char* colourspace;  // as identify names it
  } cases[] = {{90, false, "sRGB 90"}, {40, false, "sRGB 40"}, {90, true, "Gray 90"}};
  for (const Case& c : cases) {
    // Names such as w90c.jpg and w90g.jpg keep the cases apart in the shared folder.
    const std::string path = folder.Path("w" + std::to_string(c.quality) + (c.grey ? "g" : "c") + ".jpg");
    std::string error;
    ASSERT_TRUE(gfx::WriteJpegFile(path, Quadrants(), {c.quality, c.grey}, error)) << error;
    // identify prints the colourspace and its quality estimate, and the estimate is expected to
    // equal the quality written.
    EXPECT_EQ(Output("identify -format '%[colorspace] %Q' '" + path + "'"), c.colourspace);
    const std::string rgb = Output("convert '" + path + "' -depth 8 rgb:- 2>/dev/null");
    ASSERT_EQ(rgb.size(), 32u * 32 * 3);
    Image ours;
    ASSERT_TRUE(gfx::ReadJpegFile(path, ours, error)) << error;
    int worst = 0;
    for (int i = 0; i < 32 * 32; ++i)
      worst = std::max(worst, Distance(gfx::MakeColour(static_cast<uint8_t>(rgb[i * 3]), static_cast<uint8_t>(rgb[i * 3 + 1]),
                                                       static_cast<uint8_t>(rgb[i * 3 + 2])),
                                       ours.GetPixel(i % 32, i / 32)));
    // Our decoder and ImageMagick's must agree within 2 per channel on every pixel.
    EXPECT_LE(worst, 2) << c.quality;
  }
}

TEST(JpegFiles, MissingAndUnwritablePaths) {
  Image image;
  std::string error;
  // The error text joins the path with the system's message for the failed open; writing to the
  // same path reports it the same way.
  EXPECT_FALSE(gfx::ReadJpegFile("/nonexistent/x.jpg", image, error));
  EXPECT_EQ(error, "cannot open /nonexistent/x.jpg: No such file or directory");
  EXPECT_FALSE(gfx::WriteJpegFile("/nonexistent/x.jpg", Quadrants(), {}, error));
  EXPECT_EQ(error, "cannot create /nonexistent/x.jpg: No such file or directory");
}

}  // namespace
