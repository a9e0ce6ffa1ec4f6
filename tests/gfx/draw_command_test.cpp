// The draw command as scripts see it: image addresses and the memory image table,
// the fixed words, shapes with exact pixels (line ends, fill edges, outlines
// inside their box), growth and its limit, pixels, sizes and formats, the copy
// modes, the copies with effects, "paint" onto a shown window, and the errors.
#include <QApplication>
#include <QImage>

#include "DrawCommandFixture.h"
#include "gfx/image/RasterCopy.h"

namespace gfxtest {
namespace {

constexpr char kUnknown[] = "Syntax Error or Unknown keyword or function";

TEST_F(DrawCommandTest, MemoryImagesAreMadeOnFirstUseAndByCreate) {
  EXPECT_EQ(Eval("draw.-3.width()"), "1");  // made on first use, 1 by 1
  EXPECT_EQ(Eval("draw.mem.exists(-3)"), "1");
  EXPECT_EQ(Eval("draw.mem.exists(-5)"), "0");
  EXPECT_EQ(Eval("draw.-5.height()"), "1");
  EXPECT_EQ(Eval("draw.mem.exists(-5)"), "1");
  EXPECT_EQ(Eval("draw.mem.exists(300)"), "-1");
  EXPECT_EQ(Eval("draw.mem.create()"), "-1");
  EXPECT_EQ(Eval("draw.mem.create()"), "-2");
  EXPECT_EQ(Eval("draw.mem.create()"), "-4");  // -3 is in use
  EXPECT_EQ(Eval("draw.mem.delete(-1)"), "");
  EXPECT_EQ(Eval("draw.mem.exists(-1)"), "0");
  EXPECT_EQ(Eval("draw.mem.create()"), "-1");
  EXPECT_EQ(Image("-1").bits(), 24);
  EXPECT_EQ(Image("-1").GetPixel(0, 0), 0u);
}

TEST_F(DrawCommandTest, AllMemoryImagesInUse) {
  for (int n = 1; n <= 254; ++n) gfx::ResolveImage(engine, std::to_string(-n));
  EXPECT_EQ(Eval("draw.mem.create()"), "-255");
  EXPECT_EQ(Eval("draw.mem.create()"), "");
}

// Statements that do not reach a sub-command go to the user-function fallback; a
// second image that does not resolve is "Invalid image.".
TEST_F(DrawCommandTest, Errors) {
  struct Case {
    const char* statement;
    const char* message;
  } cases[] = {
      {"draw.255.width()", kUnknown},             // beyond the window images
      {"draw.-256.width()", kUnknown},            // beyond the memory images
      {"draw.7.width()", kUnknown},               // no window 7
      {"draw.x.width()", kUnknown},               // not a number
      {"draw.-1.nosuch()", kUnknown},             // unknown sub-command
      {"draw.mem.nosuch()", kUnknown},            // unknown word after "mem"
      {"draw.mx.nosuch()", kUnknown},             // unknown word after "mx"
      {"draw.mem.delete(300)", "Invalid image."}, // slot beyond the table
      {"draw.-1.copyfrom.7()", "Invalid image."}, // second image missing
      {"draw.-1.rotate.300()", "Invalid image."},
      {"draw.-1.brushfrom.abc()", "Invalid image."},
      {"draw.-1.isegual.255()", "Invalid image."},
      {"draw.-1.paint()", "The window index is invalid."},  // not a window image
  };
  for (const Case& c : cases) {
    Run({c.statement});
    EXPECT_NE(engine.state.lastError.find(c.message), std::string::npos) << c.statement << ": " << engine.state.lastError;
  }
  // The function named after the words runs instead of the fallback error.
  Run({"draw.7.width(5)"}, {"function.draw:7:width(w)", "note.called(&w)", "return()"});
  EXPECT_EQ(Notes(), "called=5");
}

TEST_F(DrawCommandTest, FixedWordsSetEffectAndDeformParameters) {
  Run({"draw.mx.effects(1, 2, 3, 40, 50, 60, 3, 6, 9, 7)", "draw.mx.effects(, , , 70)",
       "draw.mx.deform(1, 2, 3, 4)", "draw.mx.deform(, 9)"});
  const gfx::EffectParameters& effects = gfx::Draw(engine).effects;
  EXPECT_EQ(effects.mode, 1);
  EXPECT_EQ(effects.columnStep, 2);
  EXPECT_EQ(effects.rowStep, 3);
  EXPECT_EQ(effects.strength[0], 70);
  EXPECT_EQ(effects.strength[1], 50);
  EXPECT_EQ(effects.strength[2], 60);
  EXPECT_EQ(effects.shift[2], 9);
  EXPECT_EQ(effects.cycle, 7);
  EXPECT_EQ(gfx::Draw(engine).deform.pull, (std::array<int32_t, 4>{1, 9, 3, 4}));
}

TEST_F(DrawCommandTest, FilledRectangleLeavesOutRightAndBottomEdgesAndGrowsTheImage) {
  Run({"draw.m.rect(10, 10, 20, 20, 255)"});
  gfx::Image& image = WindowImage(0);
  EXPECT_GE(image.width(), 30);
  EXPECT_EQ(BoxOf(image, 255), (std::vector<int>{10, 10, 30, 30}));
  EXPECT_EQ(PixelsOf(image, 255).size(), 400u);
  Run({"draw.-1.rect(2, 3, 4, 5, 65280)"});
  EXPECT_EQ(Image("-1").width(), 6);  // grown to x + w by y + h
  EXPECT_EQ(Image("-1").height(), 8);
  EXPECT_EQ(BoxOf(Image("-1"), 65280), (std::vector<int>{2, 3, 6, 8}));
  Run({"draw.-1.rect(0, 0, 0, 4, 255)"});  // empty: nothing
  EXPECT_TRUE(PixelsOf(Image("-1"), 255).empty());
}

// Outlines lie inside their box (x, y)-(x + w, y + h) for every pen width, and a
// pen leaves the inside alone.
TEST_F(DrawCommandTest, OutlinesStayInsideTheirBox) {
  for (const char* shape : {"rect", "ellipse"}) {
    for (int pen : {1, 2, 3, 4, 7}) {
      const std::string statement = std::string("draw.-1.") + shape + "(10, 20, 30, 40, 255, " +
                                    std::to_string(pen) + ")";
      Run({"draw.mem.delete(-1)", "draw.-1.size(60, 70)", statement});
      SCOPED_TRACE(statement);
      std::vector<int> box = BoxOf(Image("-1"), 255);
      EXPECT_GE(box[0], 10);
      EXPECT_GE(box[1], 20);
      EXPECT_LE(box[2], 40);
      EXPECT_LE(box[3], 60);
      EXPECT_GE(box[2] - box[0], 29);
      EXPECT_EQ(Image("-1").GetPixel(25, 40), 0u);  // the middle stays
    }
  }
  // One-pixel outline of a rectangle: exactly its border.
  Run({"draw.mem.delete(-1)", "draw.-1.rect(1, 1, 4, 3, 255, 1)"});
  EXPECT_EQ(PixelsOf(Image("-1"), 255),
            (std::set<std::pair<int, int>>{{1, 1}, {2, 1}, {3, 1}, {4, 1}, {1, 2}, {4, 2}, {1, 3}, {2, 3}, {3, 3}, {4, 3}}));
}

TEST_F(DrawCommandTest, FilledEllipseFitsItsBox) {
  Run({"draw.-1.size(40, 40)", "draw.-1.ellipse(5, 6, 21, 15, 255)"});
  EXPECT_EQ(BoxOf(Image("-1"), 255), (std::vector<int>{5, 6, 26, 21}));
  EXPECT_EQ(Image("-1").GetPixel(15, 13), 255u);
  EXPECT_EQ(Image("-1").GetPixel(5, 6), 0u);  // corners stay outside
}

TEST_F(DrawCommandTest, LineLeavesOutItsEndAndContinuesFromThePenPosition) {
  Run({"draw.-1.line(0, 0, 5, 0, 1, 255)"});
  EXPECT_EQ(Image("-1").width(), 5);  // grown to (x2, y2)
  EXPECT_EQ(PixelsOf(Image("-1"), 255), (std::set<std::pair<int, int>>{{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}}));
  Run({"draw.-1.size(10, 10)", "draw.-1.line(, , 5, 4, 1, 65280)"});  // from (5, 0)
  EXPECT_EQ(PixelsOf(Image("-1"), 65280), (std::set<std::pair<int, int>>{{5, 0}, {5, 1}, {5, 2}, {5, 3}}));
  EXPECT_EQ(Image("-1").surface().penX, 5);
  EXPECT_EQ(Image("-1").surface().penY, 4);
  Run({"draw.-1.line(0, 9, 9, 0, 1, 16711680)"});  // a diagonal, end left out
  EXPECT_EQ(PixelsOf(Image("-1"), 16711680).size(), 9u);
  EXPECT_EQ(Image("-1").GetPixel(0, 9), 16711680u);
  EXPECT_NE(Image("-1").GetPixel(9, 0), 16711680u);
}

TEST_F(DrawCommandTest, PolygonFromAnArray) {
  Run({"&p[0] = 0", "&p[1] = 0", "&p[2] = 8", "&p[3] = 0", "&p[4] = 8", "&p[5] = 8", "&p[6] = 0", "&p[7] = 8",
       "&p[8] = 99",  // an unpaired x is left out
       "draw.-1.size(20, 20)", "draw.-1.polygon(2, 3, \"p\", 255)"});
  // A filled square through (2, 3) and (10, 11), its outline included; not grown.
  EXPECT_EQ(BoxOf(Image("-1"), 255), (std::vector<int>{2, 3, 11, 12}));
  EXPECT_EQ(PixelsOf(Image("-1"), 255).size(), 81u);
  EXPECT_EQ(Image("-1").width(), 20);
  // Scaled to 50 percent, as an open polyline: three sides.
  Run({"draw.-1.polygon(0, 0, \"p\", 65280, 1, 50)"});
  EXPECT_EQ(Image("-1").GetPixel(2, 0), 65280u);
  EXPECT_EQ(Image("-1").GetPixel(4, 2), 65280u);
  EXPECT_EQ(Image("-1").GetPixel(0, 2), 0u);  // the closing side is not drawn
  // A name not yet known is a new empty array; no name, no points.
  Run({"draw.-1.polygon(0, 0, \"fresh\", 255)", "draw.-1.polygon(0, 0, , 255)"});
  EXPECT_GE(engine.variables.Find("fresh"), 0);
  EXPECT_EQ(engine.variables.Find(""), -1);
}

TEST_F(DrawCommandTest, PixelsAndSizes) {
  Run({"draw.-1.size(4, 3)", "draw.-1.setpixel(1, 2, 16711935)", "draw.-1.setpixel(9, 9, 255)"});
  EXPECT_EQ(Eval("draw.-1.getpixel(1, 2)"), "16711935");
  EXPECT_EQ(Eval("draw.-1.getpixel(1, 2, 0, 0, 9, 9)"), "16711935^^0^^0");
  EXPECT_EQ(Eval("draw.-1.getpixel(1, 2, , 0, 9, 9)"), "16711935");  // stops at an empty x
  EXPECT_EQ(Eval("draw.-1.width()"), "4");  // setpixel does not grow
  EXPECT_EQ(Eval("draw.-1.height()"), "3");
  Run({"draw.-1.width(7)", "draw.-1.height(20000)"});  // beyond the limit: unchanged
  EXPECT_EQ(Eval("draw.-1.width()"), "7");
  EXPECT_EQ(Eval("draw.-1.height()"), "3");
  Run({"draw.-1.pixelformat(15)", "draw.-1.pixelformat(12)"});
  EXPECT_EQ(Image("-1").bits(), 15);
  EXPECT_EQ(Eval("draw.-1.getpixel(1, 2)"), "16711935");
}

// Shapes on an image of a palette or 16-bit format land in that format.
TEST_F(DrawCommandTest, ShapesOnOtherFormats) {
  for (int bits : {1, 4, 8, 15, 16, 32}) {
    Run({"draw.mem.delete(-1)", "draw.-1.size(8, 8)", "draw.-1.pixelformat(" + std::to_string(bits) + ")",
         "draw.-1.rect(2, 2, 3, 3, 16777215)", "draw.-1.line(0, 7, 4, 7, 1, 16777215)"});
    SCOPED_TRACE(bits);
    EXPECT_EQ(Image("-1").bits(), bits);
    EXPECT_EQ(BoxOf(Image("-1"), 0xFFFFFF), (std::vector<int>{0, 2, 5, 8}));
    EXPECT_EQ(PixelsOf(Image("-1"), 0xFFFFFF).size(), 13u);
  }
  // The unused byte of 32-bit pixels stays 0 where the painter wrote.
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) EXPECT_EQ(Image("-1").Row(y)[x * 4 + 3], 0) << x << "," << y;
}

TEST_F(DrawCommandTest, GrowthBeyondTheLimitDrawsNothing) {
  Run({"draw.-1.size(10, 10)", "draw.-1.rect(5, 5, 20000, 2, 255)", "draw.-1.line(0, 0, 20000, 5, 1, 255)",
       "draw.-1.ellipse(0, 0, 5, 20000, 255)"});
  EXPECT_EQ(Image("-1").width(), 10);
  EXPECT_EQ(Image("-1").height(), 10);
  EXPECT_TRUE(PixelsOf(Image("-1"), 255).empty());
  // Far-off coordinates are clipped, not refused, when no growth is needed.
  Run({"draw.-1.line(-2000000000, 5, -1999999990, 5)", "draw.-1.polygon(-2000000000, 0, \"q\", 255)"});
  // Hostile sizes and pens finish, draw inside the image only, and never crash.
  Run({"draw.-1.rect(-2000000000, 0, 2000000010, 5, 255)", "draw.-1.ellipse(0, 0, 10, 10, 255, 2000000000)",
       "draw.-1.rect(0, 0, 10, 10, 255, -7)", "draw.-1.line(0, 0, 9, 9, 2000000000, 255)",
       "&q[0] = 2000000000", "&q[1] = -2000000000", "&q[2] = 5", "&q[3] = 5", "&q[4] = -5", "&q[5] = 2000000000",
       "draw.-1.polygon(0, 0, \"q\", 255, 0, 2000000000)", "draw.-1.rect(0, 0, 10, 10, 255, 3, 50, 2000000000, 5)"});
  EXPECT_EQ(Image("-1").width(), 10);
  EXPECT_EQ(Image("-1").height(), 10);
  EXPECT_EQ(BoxOf(Image("-1"), 255), (std::vector<int>{0, 0, 10, 10}));
}

// Plain copies follow the target's copy mode: P is its brush colour, S the
// source, D the target.
TEST_F(DrawCommandTest, CopyModes) {
  constexpr uint32_t S = 0x00CC33AA, D = 0x00F0A00F, P = 0x00123456;
  struct Case {
    const char* mode;
    uint32_t expected;
  } cases[] = {
      {"srccopy", S},          {"srcand", S & D},           {"srcinvert", S ^ D},
      {"srcerase", S & ~D},    {"notsrccopy", ~S},          {"notsrcerase", ~(S | D)},
      {"mergecopy", S & P},    {"mergepaint", ~S | D},      {"patcopy", P},
      {"patinvert", P ^ D},    {"dstinvert", ~D},
  };
  for (const Case& c : cases) {
    Run({"draw.mem.delete(-1)", "draw.mem.delete(-2)", "draw.-1.rect(0, 0, 4, 4, " + std::to_string(S) + ")",
         "draw.-2.rect(0, 0, 4, 4, " + std::to_string(D) + ")",
         "draw.-2.rect(6, 6, 2, 2, " + std::to_string(P) + ", 1)", std::string("draw.-2.copymode(\"") + c.mode + "\")",
         "draw.-2.copymode(\"nosuch\")", "draw.-2.copyfrom.-1(0, 0, 4, 4, 1, 1)"});
    SCOPED_TRACE(c.mode);
    EXPECT_EQ(Image("-2").GetPixel(2, 2), c.expected & 0xFFFFFF);
    EXPECT_EQ(Image("-2").GetPixel(0, 0), D);  // outside the copied rectangle
  }
}

TEST_F(DrawCommandTest, CopyFromWholeImageAndWithEffects) {
  Run({"draw.-1.size(3, 2)", "draw.-1.pixelformat(32)", "draw.-1.setpixel(2, 1, 255)", "draw.-2.size(9, 9)",
       "draw.-2.copyfrom.-1()"});
  EXPECT_EQ(Image("-2").width(), 3);
  EXPECT_EQ(Image("-2").height(), 2);
  EXPECT_EQ(Image("-2").bits(), 32);
  EXPECT_EQ(Image("-2").GetPixel(2, 1), 255u);
  // Strength 50 of white over black: 127; p9 sets E4..E6 and they stay.
  Run({"draw.-3.rect(0, 0, 2, 2, 16777215)", "draw.-4.size(2, 2)", "draw.-4.copyfrom.-3(0, 0, 2, 2, 0, 0, 2, 2, 50)"});
  EXPECT_EQ(Image("-4").GetPixel(1, 1), 0x7F7F7Fu);
  EXPECT_EQ(gfx::Draw(engine).effects.strength[0], 50);
  // "m" keeps the stored strengths; a stretch without effects doubles pixels.
  Run({"draw.mx.effects(, , , 100, 100, 100)", "draw.-5.copyfrom.-1(2, 1, 1, 1, 0, 0, 2, 2, \"m\")"});
  EXPECT_EQ(PixelsOf(Image("-5"), 255).size(), 4u);
}

TEST_F(DrawCommandTest, TranslucentShapes) {
  // Pen 0: a translucent fill (255 + (0 - 255) × 50 / 100 = 128); E4..E6 are
  // left alone.
  Run({"draw.-1.rect(0, 0, 4, 4, 16777215)", "draw.-1.rect(1, 1, 2, 2, 255, 0, 50)"});
  EXPECT_EQ(Image("-1").GetPixel(1, 1), gfx::MakeColour(255, 128, 128));
  EXPECT_EQ(Image("-1").GetPixel(0, 0), 0xFFFFFFu);
  EXPECT_EQ(gfx::Draw(engine).effects.strength[2], 100);
  // A pen: the scratch route, which sets E4..E6 to the opacity for later copies.
  Run({"draw.-1.rect(0, 0, 4, 4, 255, 2, 50)"});
  EXPECT_EQ(gfx::Draw(engine).effects.strength[0], 50);
  EXPECT_EQ(Image("-1").GetPixel(0, 0), gfx::MakeColour(255, 128, 128));
  EXPECT_EQ(Image("-1").GetPixel(1, 1), gfx::MakeColour(255, 64, 64));  // blended a second time
  Run({"draw.-3.rect(0, 0, 10, 10, 16777215)", "draw.-3.rect(0, 0, 10, 10, 255, 2, 50)"});
  EXPECT_EQ(Image("-3").GetPixel(0, 5), gfx::MakeColour(255, 128, 128));
  EXPECT_EQ(Image("-3").GetPixel(5, 5), 0xFFFFFFu);  // inside the outline: left alone
  // A translucent ellipse keeps the corners of its box.
  Run({"draw.-2.rect(0, 0, 10, 10, 16777215)", "draw.-2.ellipse(0, 0, 10, 10, 0, 0, 50)"});
  EXPECT_EQ(Image("-2").GetPixel(0, 0), 0xFFFFFFu);
  EXPECT_EQ(Image("-2").GetPixel(5, 5), 0x808080u);
}

TEST_F(DrawCommandTest, CompareRotateAndBrush) {
  Run({"draw.-1.size(3, 2)", "draw.-2.size(3, 2)", "draw.-2.setpixel(2, 1, 255)", "draw.-1.setpixel(2, 1, 65280)"});
  EXPECT_EQ(Eval("draw.-1.isegual.-2()"), "65280");
  EXPECT_EQ(Eval("draw.isequal.x()"), "2");
  EXPECT_EQ(Eval("draw.isequal.y()"), "1");
  EXPECT_EQ(Eval("draw.-1.isegual.-1()"), "");
  EXPECT_EQ(Eval("draw.isequal.x()"), "0");
  // A clockwise quarter turn: the 3 by 2 image becomes 2 by 3.
  Run({"draw.-3.rotate.-2(1)"});
  EXPECT_EQ(Image("-3").width(), 2);
  EXPECT_EQ(Image("-3").height(), 3);
  EXPECT_EQ(PixelsOf(Image("-3"), 255).size(), 1u);
  // Red through the full red channel of a mask at full strength.
  Run({"draw.-4.rect(0, 0, 2, 2, 255)", "draw.-5.size(2, 2)", "draw.-5.brushfrom.-4(0, 0, 2, 2, 0, 0, 16711680)"});
  EXPECT_EQ(Image("-5").GetPixel(1, 1), 16711680u);
}

TEST_F(DrawCommandTest, PaintShowsTheWindowImage) {
  host::TrazIvorizWin* form = host::Windows(engine).at(0).form;
  Run({"draw.m.rect(10, 10, 20, 20, 255)", "draw.0.paint()"});
  EXPECT_EQ(WindowImage(0).width(), 100);  // grown to the window
  EXPECT_EQ(WindowImage(0).height(), 80);
  QImage shown = form->grab().toImage();
  EXPECT_EQ(shown.pixelColor(15, 15), QColor(255, 0, 0));
  EXPECT_EQ(shown.pixelColor(30, 30), QColor(0, 0, 0));
  // A rectangle of the image, and a window image of another format.
  Run({"draw.m.pixelformat(8)", "draw.m.rect(40, 40, 5, 5, 65280)", "draw.main.paint(40, 40, 5, 5)"});
  EXPECT_EQ(form->grab().toImage().pixelColor(42, 42), QColor(0, 255, 0));
  Run({"draw.m.pixelformat(32)", "draw.m.rect(50, 50, 5, 5, 16711680)", "draw.m.paint()"});
  EXPECT_EQ(form->grab().toImage().pixelColor(52, 52), QColor(0, 0, 255));
  EXPECT_EQ(form->grab().toImage().pixelColor(42, 42), QColor(0, 255, 0));
  Run({"draw.m.paint(, , , , 0, 0, 1, 1)"});
  EXPECT_EQ(engine.state.lastError, "");
}

TEST_F(DrawCommandTest, WindowImagesGoWithTheirWindow) {
  EXPECT_EQ(Eval("window.create()"), "1");
  Run({"draw.1.rect(0, 0, 5, 5, 255)"});
  EXPECT_EQ(WindowImage(1).width(), 5);
  Run({"window.1.close()"});
  EXPECT_EQ(Eval("window.create()"), "1");
  EXPECT_EQ(WindowImage(1).width(), 0);  // a new window starts with an empty image
  EXPECT_EQ(WindowImage(1).bits(), 24);
}

}  // namespace
}  // namespace gfxtest
