// The draw sub-commands "load" and "save": pictures placed with growth, icons laid
// over without growth (PNG pictures included), PNG, GIF and WebP files, unknown extensions, missing and
// unreadable files, BMP depths and JPEG qualities written, and what scripts and
// authors are told when a file fails.
#include <gtest/gtest.h>

#include <fstream>

#include "DrawFilesFixture.h"
#include "gfx/image/ImageMagick.h"
#include "gfx/image/BmpCodec.h"
#include "gfx/image/IconCodec.h"
#include "gfx/image/JpegCodec.h"

namespace gfxtest {
namespace {

class DrawFilesTest : public DrawTest {
 protected:
  // An 8 by 6 picture: red left half, blue right half.
  static gfx::Image Picture() {
    gfx::Image picture(8, 6, 24);
    for (int y = 0; y < 6; ++y)
      for (int x = 0; x < 8; ++x) picture.SetPixel(x, y, x < 4 ? 0x0000FF : 0xFF0000);
    return picture;
  }
  std::string FileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
};

TEST_F(DrawFilesTest, PicturesArePlacedAndTheImageGrows) {
  std::string error;
  ASSERT_TRUE(gfx::WriteBmpFile(folder + "p.bmp", Picture()));
  ASSERT_TRUE(gfx::WriteJpegFile(folder + "p.JPG", Picture(), {100}, error));
  struct Case {
    const char* file;
    int maxDistance;  // JPEG is close, BMP exact
  } cases[] = {{"p.bmp", 0}, {"p.JPG", 40}};
  for (const Case& c : cases) {
    Run({"draw.mem.delete(-1)", "draw.-1.pixelformat(8)"});
    EXPECT_EQ(Eval("draw.-1.load(\"" + folder + c.file + "\", 5, 3)"), "8^^6") << c.file;
    const gfx::Image& image = Memory(-1);
    EXPECT_EQ(image.width(), 13) << c.file;
    EXPECT_EQ(image.height(), 9) << c.file;
    EXPECT_EQ(image.bits(), 24) << c.file;
    EXPECT_EQ(image.GetPixel(0, 0), 0u) << c.file;
    EXPECT_NEAR(gfx::RedOf(image.GetPixel(5, 3)), 255, c.maxDistance) << c.file;
    EXPECT_NEAR(gfx::BlueOf(image.GetPixel(12, 8)), 255, c.maxDistance) << c.file;
    EXPECT_NEAR(gfx::RedOf(image.GetPixel(12, 8)), 0, c.maxDistance) << c.file;
  }
  // Another extension reads nothing: 0 by 0.
  std::ofstream(folder + "p.tga") << "TGA";
  EXPECT_EQ(Eval("draw.-1.load(\"" + folder + "p.tga\", 1, 1)"), "0^^0");
}

// PNG written by "save" reads back exactly; GIF and WebP written by ImageMagick
// (lossless) read as the same pixels; a broken PNG is not loaded, with the reason.
TEST_F(DrawFilesTest, PngGifAndWebpPictures) {
  Run({"draw.-1.pixelformat(24)"});
  Memory(-1) = gfx::Image();
  Memory(-1).AssignPixels(Picture());
  EXPECT_EQ(Eval("draw.-1.save(\"" + folder + "p.PNG\")"), "success");
  ASSERT_EQ(FileBytes(folder + "p.PNG").substr(1, 3), "PNG");
  std::vector<std::string> files = {"p.PNG"};
  if (HaveImageMagick()) {
    ASSERT_EQ(std::system(("convert " + folder + "p.PNG " + folder + "p.gif").c_str()), 0);
    files.push_back("p.gif");
    if (Output("convert -list format").find("WEBP") != std::string::npos &&
        std::system(("convert " + folder + "p.PNG -define webp:lossless=true " + folder + "p.webp").c_str()) == 0)
      files.push_back("p.webp");
  }
  for (const std::string& file : files) {
    Run({"draw.mem.delete(-2)"});
    EXPECT_EQ(Eval("draw.-2.load(\"" + folder + file + "\", 1, 2)"), "8^^6") << file;
    const gfx::Image& image = Memory(-2);
    EXPECT_EQ(image.width(), 9) << file;
    EXPECT_EQ(image.height(), 8) << file;
    EXPECT_EQ(image.GetPixel(1, 2), 0x0000FFu) << file;
    EXPECT_EQ(image.GetPixel(8, 7), 0xFF0000u) << file;
  }
}

TEST_F(DrawFilesTest, IconsAreLaidOverWithoutGrowth) {
  gfx::Image red(16, 16, 24);
  red.Fill(0x0000FF);
  std::vector<uint8_t> alpha(256, 255);
  alpha[0] = 0;  // the top-left pixel is transparent
  const std::string icon = gfx::WriteIcon(red, alpha);
  std::ofstream(folder + "i.ico", std::ios::binary) << icon;
  Run({"draw.-1.pixelformat(24)"});
  Memory(-1).Resize(40, 40);
  // Without a size the icon comes at 32 by 32.
  EXPECT_EQ(Eval("draw.-1.load(\"" + folder + "i.ico\", 20, 20)"), "32");
  const gfx::Image& image = Memory(-1);
  EXPECT_EQ(image.width(), 40);
  const Ink ink = InkOf(image, 0x0000FF);
  EXPECT_EQ(ink.left, 20);
  EXPECT_EQ(ink.right, 40);
  EXPECT_EQ(ink.count, 20 * 20 - 4);  // the transparent pixel scaled to 2 by 2
  EXPECT_EQ(Eval("draw.-1.load(\"" + folder + "i.ico\", 0, 0, 8, 4)"), "8");
}

TEST_F(DrawFilesTest, IconsWithPngPictures) {
  if (!gfxtest::HaveImageMagick()) GTEST_SKIP() << "ImageMagick (convert) is not installed";
  // 256 by 256 pictures are stored as PNG: one icon holds only that, its left
  // half transparent and its right half red; another a blue 16 by 16 bitmap beside
  // a red PNG picture.
  ASSERT_EQ(std::system(("convert -size 256x256 xc:none -fill red -draw 'rectangle 128,0 255,255' '" + folder +
                         "png.ico'").c_str()),
            0);
  ASSERT_EQ(std::system(("convert -size 16x16 xc:blue -size 256x256 xc:red '" + folder + "mixed.ico'").c_str()), 0);
  Run({"draw.-1.pixelformat(24)"});
  Memory(-1).Resize(40, 40);
  EXPECT_EQ(Eval("draw.-1.load(\"" + folder + "png.ico\", 4, 4)"), "32");
  Ink ink = InkOf(Memory(-1), 0x0000FF);
  EXPECT_EQ(std::vector<int>({ink.left, ink.top, ink.right, ink.bottom}), std::vector<int>({20, 4, 36, 36}));
  // 8000 by 8000 on 40 by 40: the middle of the icon, where its halves meet.
  Memory(-1).Fill(0);
  EXPECT_EQ(Eval("draw.-1.load(\"" + folder + "png.ico\", -3990, -3990, 8000, 8000)"), "8000");
  EXPECT_EQ(Memory(-1).width(), 40);
  ink = InkOf(Memory(-1), 0x0000FF);
  EXPECT_EQ(std::vector<int>({ink.left, ink.top, ink.right, ink.bottom}), std::vector<int>({10, 0, 40, 40}));
  // The picture nearest the asked size, bitmap or PNG.
  struct Case {
    int size;
    gfx::Colour colour;
  } cases[] = {{200, 0x0000FF}, {16, 0xFF0000}};
  for (const Case& c : cases) {
    const std::string size = std::to_string(c.size);
    Memory(-1).Fill(0);
    EXPECT_EQ(Eval("draw.-1.load(\"" + folder + "mixed.ico\", 0, 0, " + size + ", " + size + ")"), size);
    EXPECT_EQ(Memory(-1).GetPixel(5, 5), c.colour) << c.size;
  }
}

TEST_F(DrawFilesTest, MissingAndUnreadableFilesAreReported) {
  std::ofstream(folder + "bad.bmp") << "BM not really";
  std::ofstream(folder + "bad.png") << "\x89PNG broken";
  struct Case {
    std::string path;
    std::string message;
  } cases[] = {
      {folder + "none.bmp", "Image cannot be found : " + folder + "none.bmp"},
      {folder + "none.ico", "Image cannot be found : " + folder + "none.ico"},
      {"", "Image cannot be found : "},
      {folder + "bad.bmp", "The image has not been loaded, probably because used by another application." + folder + "bad.bmp"},
      {folder + "none.png", "Image cannot be found : " + folder + "none.png"},
      {folder + "bad.png", "The image has not been loaded, probably because used by another application." + folder + "bad.png"},
  };
  for (const Case& c : cases) {
    engine.state.lastError.clear();
    EXPECT_EQ(Eval("draw.-1.load(\"" + c.path + "\")"), "") << c.path;
    EXPECT_NE(engine.state.lastError.find(c.message), std::string::npos) << engine.state.lastError;
  }
}

// Scripts get the fixed message (or result); authors get the reader's or
// writer's own reason on standard error, with the statement's place.
TEST_F(DrawFilesTest, FailuresTellAuthorsTheReason) {
  std::ofstream(folder + "bad.bmp") << "BM not really";
  std::ofstream(folder + "bad.jpg") << "GIF89a";
  ASSERT_TRUE(gfx::WriteBmpFile(folder + "p.bmp", Picture()));
  const std::string notLoaded = "The image has not been loaded, probably because used by another application.";
  struct Case {
    std::string statement;
    std::string result;
    std::string message;  // in the last error ("" when no error is raised)
    std::string report;   // in what the host wrote on standard error
  } cases[] = {
      {"load(\"" + folder + "bad.bmp\")", "", notLoaded + folder + "bad.bmp",
       "script error in event.go, line 2: " + notLoaded + folder + "bad.bmp (not a BMP file)"},
      {"load(\"" + folder + "bad.jpg\")", "", notLoaded + folder + "bad.jpg", "bad.jpg (not a JPEG file)"},
      // A picture that cannot be placed is refused, not reported as loaded.
      {"load(\"" + folder + "p.bmp\", 16380)", "", notLoaded + folder + "p.bmp",
       "p.bmp (the image cannot grow to 16388 by 6 pixels to hold the picture)"},
      {"save(\"" + folder + "no/q.jpg\")", "toolarge", "",
       "razivoriz: note in event.go, line 2: JPEG file not written: " + folder + "no/q.jpg (cannot create " +
           folder + "no/q.jpg: No such file or directory)"},
      {"save(\"" + folder + "q.tga\")", "", "Image cannot be saved in this format : " + folder + "q.tga",
       "q.tga (only .bmp, .jpg and .png files are written)"},
      {"save(\"" + folder + "no/q.png\")", "", "Cannot create file " + folder + "no/q.png", "no/q.png"},
  };
  for (const Case& c : cases) {
    Memory(-1).Resize(3, 3);
    testing::internal::CaptureStderr();
    EXPECT_EQ(Eval("draw.-1." + c.statement), c.result) << c.statement;
    const std::string report = testing::internal::GetCapturedStderr();
    EXPECT_NE(report.find(c.report), std::string::npos) << report;
    if (c.message.empty()) {
      EXPECT_EQ(engine.state.lastError, "") << c.statement;
    } else {
      EXPECT_NE(engine.state.lastError.find(c.message), std::string::npos) << engine.state.lastError;
    }
    EXPECT_EQ(Memory(-1).width(), 3) << c.statement;
  }
  EXPECT_FALSE(std::filesystem::exists(folder + "q.tga"));
}

// A BMP file that cannot be written abandons the statement as an exception: the
// message is the last error and "exception" is queued; "error" is not raised.
TEST_F(DrawFilesTest, AnUnwritableBmpIsAnException) {
  const std::string path = folder + "no/such/q.bmp";
  testing::internal::CaptureStderr();
  Run({"&i = -1", "note.before", "&r = draw.&i.save(\"" + path + "\")", "note.after(&r)"},
      {"event.exception", "note.exception", "event.end", "event.error", "note.error", "event.end"});
  const std::string report = testing::internal::GetCapturedStderr();
  EXPECT_EQ(Notes(), "before,after");  // &r was never assigned
  EXPECT_EQ(engine.state.lastError, "Cannot create file " + path);
  EXPECT_NE(report.find("razivoriz: note in event.go, line 3: Cannot create file " + path + " (cannot create " +
                        path + ": No such file or directory)"),
            std::string::npos)
      << report;
  lang::ProcessEventQueue(engine);
  EXPECT_EQ(Notes(), "exception");
}

TEST_F(DrawFilesTest, SavedBmpDepths) {
  struct Case {
    const char* depth;
    int bits;
  } cases[] = {{"", 32}, {"8", 8}, {"1", 1}, {"24", 24}, {"high", 16}, {"7", 32}};
  for (const Case& c : cases) {
    Run({"draw.mem.delete(-1)", "draw.-1.pixelformat(16)"});
    Memory(-1).Resize(5, 4);
    const std::string path = folder + "d" + c.depth + ".Bmp";
    EXPECT_EQ(Eval("draw.-1.save(\"" + path + "\", \"" + c.depth + "\")"), "success") << c.depth;
    gfx::Image back;
    std::string error;
    ASSERT_TRUE(gfx::ReadBmpFile(path, back, error)) << c.depth << error;
    EXPECT_EQ(back.bits(), c.bits) << c.depth;
    EXPECT_EQ(back.width(), 5) << c.depth;
  }
}

TEST_F(DrawFilesTest, SavedJpegQualityGreyscaleAndFailures) {
  Run({"draw.-1.pixelformat(24)"});
  Memory(-1) = gfx::Image();
  Memory(-1).AssignPixels(Picture());
  struct Case {
    const char* quality;
    const char* grey;
    gfx::JpegWriteOptions same;  // what the file must equal
  } cases[] = {
      {"", "", {80}}, {"0", "", {1}}, {"356", "", {100}}, {"300", "1", {44, true}}, {"90", "0", {90}},
  };
  for (const Case& c : cases) {
    const std::string path = folder + "q.jpg";
    EXPECT_EQ(Eval("draw.-1.save(\"" + path + "\", \"" + c.quality + "\", \"" + c.grey + "\")"), "success");
    std::string expected, error;
    ASSERT_TRUE(gfx::WriteJpeg(Picture(), c.same, expected, error));
    EXPECT_EQ(FileBytes(path), expected) << c.quality;
  }
  EXPECT_EQ(Eval("draw.-1.save(\"" + folder + "no/such/q.jpg\")"), "toolarge");
}

}  // namespace
}  // namespace gfxtest
