// The screen and mouse commands. The first group runs on any platform (sizes
// agree with Qt's screens, shapes and pointer files reach the widgets, misuse is
// reported); the Display group needs a real display (run under xvfb-run with
// RAZ_TEST_PLATFORM=xcb) and skips offscreen: pixels read back from a window the
// test drew, screen copies, the pointer moved and read back.
#include <QCursor>
#include <QGuiApplication>
#include <QScreen>
#include <QStandardPaths>
#include <QTest>
#include <filesystem>
#include <fstream>

#include "host/HostFixture.h"
#include "gfx/DrawCommand.h"
#include "gfx/ScreenMouseCommands.h"
#include "gfx/image/Colour.h"
#include "gfx/image/IconCodec.h"

namespace hosttest {
namespace {

class ScreenMouseTest : public HostTest {
 protected:
  ScreenMouseTest() { main = MakeWindow(0, 50, 60, 40, 30); }
  ~ScreenMouseTest() override {
    Eval("mouse.cursor(normal)");  // the application pointer is process-wide
  }

  void Run(const std::vector<std::string>& lines) {
    std::vector<std::string> script = {"event.go"};
    script.insert(script.end(), lines.begin(), lines.end());
    script.insert(script.end(), {"event.end", "event.error", "note.error()", "event.end"});
    Load(script);
    lang::FireEvent(engine, "go", true, 0, false);
  }

  std::string Eval(const std::string& expression) {
    Run({"note.r(" + expression + ")"});
    std::string notes = Notes();
    size_t at = notes.find("r");
    return at == std::string::npos || notes.size() < at + 2 ? std::string() : notes.substr(at + 2);
  }

  QScreen* Screen() { return QGuiApplication::primaryScreen(); }
  host::TrazIvorizWin* main = nullptr;
};

TEST_F(ScreenMouseTest, SizesComeFromTheScreens) {
  QRect geometry = Screen()->geometry(), work = Screen()->availableGeometry();
  struct Case {
    const char* expression;
    std::string expected;
  } cases[] = {
      {"screen.monitor.count()", std::to_string(QGuiApplication::screens().size())},
      {"screen.width()", std::to_string(geometry.width())},
      {"screen.height()", std::to_string(geometry.height())},
      {"screen.monitor.width(0)", std::to_string(geometry.width())},
      {"screen.monitor.left(0)", std::to_string(geometry.left())},
      {"screen.monitor.height(5)", ""},  // no such monitor
      {"screen.desktop.top()", std::to_string(work.top())},
      {"screen.desktop.width()", std::to_string(work.width())},
      {"screen.desktop.height()", std::to_string(work.height())},
  };
  for (const Case& c : cases) EXPECT_EQ(Eval(c.expression), c.expected) << c.expression;
}

TEST_F(ScreenMouseTest, DisplayModeChangesFailWithoutXrandr) {
  if (QGuiApplication::platformName() == "offscreen" || QStandardPaths::findExecutable("xrandr").isEmpty()) {
    EXPECT_EQ(Eval("screen.resolution.set(640,480,24)"), "0");
  }
  EXPECT_EQ(Eval("screen.resolution.set(12345,6789,24)"), "0");  // a mode no display offers
  EXPECT_EQ(Eval("screen.width()"), std::to_string(Screen()->geometry().width()));
}

TEST_F(ScreenMouseTest, CopyToAnUnknownImageIsReported) {
  Run({"screen.copyto.x7(0,0,10,10)"});
  EXPECT_EQ(Notes(), "error");
  EXPECT_NE(engine.state.lastError.find("Invalid image."), std::string::npos);
}

TEST_F(ScreenMouseTest, WindowWordsNeedAnExistingWindow) {
  for (const char* statement : {"mouse.9.isoverwindow()", "mouse.nine.x()", "mouse.9.cursor(edit)"}) {
    engine.state.lastError.clear();
    Run({statement});
    EXPECT_EQ(Notes(), "error") << statement;
    EXPECT_NE(engine.state.lastError.find("The window index is invalid."), std::string::npos) << statement;
  }
}

TEST_F(ScreenMouseTest, FlagsAndModes) {
  host::Windows(engine).at(0).mouseInside = true;
  EXPECT_EQ(Eval("mouse.main.isoverwindow()"), "1");
  host::Windows(engine).at(0).mouseInside = false;
  EXPECT_EQ(Eval("mouse.0.isoverwindow()"), "0");
  Run({"mouse.rightclickmode(3)"});
  EXPECT_EQ(gfx::RightClickMode(engine), 3);
}

TEST_F(ScreenMouseTest, PointerShapesForTheApplicationAndOneWindow) {
  struct Case {
    const char* name;
    Qt::CursorShape shape;
  } cases[] = {
      {"hotspot", Qt::PointingHandCursor}, {"hourglass", Qt::WaitCursor}, {"help", Qt::WhatsThisCursor},
      {"none", Qt::BlankCursor},           {"nodrop", Qt::ForbiddenCursor}, {"sizewe", Qt::SizeHorCursor},
      {"sizens", Qt::SizeVerCursor},       {"sizenwse", Qt::SizeFDiagCursor}, {"sizenesw", Qt::SizeBDiagCursor},
      {"edit", Qt::IBeamCursor},
  };
  for (const Case& c : cases) {
    Run({std::string("mouse.cursor(") + c.name + ")", std::string("mouse.main.cursor(") + c.name + ")"});
    ASSERT_NE(QGuiApplication::overrideCursor(), nullptr) << c.name;
    EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), c.shape) << c.name;
    EXPECT_EQ(main->cursor().shape(), c.shape) << c.name;
  }
  // An unknown name is the default pointer: no override, the arrow over the window.
  Run({"mouse.cursor(nosuch)", "mouse.main.cursor(nosuch)"});
  EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
  EXPECT_EQ(main->cursor().shape(), Qt::ArrowCursor);
}

TEST_F(ScreenMouseTest, HidingCountsLikeTheSystemCounter) {
  Run({"mouse.visible(0)", "mouse.visible(0)", "mouse.visible(1)"});
  ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
  EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::BlankCursor);  // one hide is still owed a show
  Run({"mouse.visible(1)"});
  EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

TEST_F(ScreenMouseTest, LoadedPointerBecomesTheUserDefinedOne) {
  gfx::Image picture(16, 16, 32);
  std::string bytes = gfx::WriteIcon(picture);
  bytes[2] = 2;       // a pointer file
  bytes[6 + 4] = 4;   // hot spot 4, 7
  bytes[6 + 6] = 7;
  std::string path = (std::filesystem::temp_directory_path() / "h10_pointer_test.cur").string();
  std::ofstream(path, std::ios::binary) << bytes;

  Run({"mouse.load(\"" + path + "\")", "mouse.main.cursor(userdefined)"});
  ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
  const QCursor& shown = *QGuiApplication::overrideCursor();
  EXPECT_EQ(shown.shape(), Qt::BitmapCursor);
  EXPECT_EQ(shown.hotSpot(), QPoint(4, 7));
  EXPECT_EQ(shown.pixmap().size(), QSize(16, 16));
  EXPECT_EQ(main->cursor().hotSpot(), QPoint(4, 7));

  // p2 "0": loaded, but the application keeps the default pointer.
  Run({"mouse.load(\"" + path + "\",0)"});
  EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
  // A file that cannot be read leaves the user-defined pointer empty: the arrow.
  Run({"mouse.load(\"/no/such/pointer.ani\")"});
  ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
  EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::ArrowCursor);
  EXPECT_EQ(main->cursor().shape(), Qt::ArrowCursor);
  std::filesystem::remove(path);
}

std::string Chunk(const std::string& id, const std::string& body) {
  uint32_t size = static_cast<uint32_t>(body.size());
  std::string out = id;
  for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<char>(size >> shift & 0xFF));
  return out + body + (size & 1 ? std::string(1, '\0') : std::string());
}

// An animated pointer of two 8 by 8 frames with hot spots 1,1 and 6,6, each shown
// for one 1/60 s step.
std::string TwoFramePointer() {
  std::string frames = "fram";
  for (char hot : {1, 6}) {
    std::string picture = gfx::WriteIcon(gfx::Image(8, 8, 32));
    picture[2] = 2;
    picture[6 + 4] = hot;
    picture[6 + 6] = hot;
    frames += Chunk("icon", picture);
  }
  std::string header(36, '\0');
  header[0] = 36;
  header[4] = 2;   // frames
  header[8] = 2;   // steps
  header[28] = 1;  // rate: 1/60 s
  header[32] = 1;  // flags: frames are pointers
  return Chunk("RIFF", "ACON" + Chunk("anih", header) + Chunk("LIST", frames));
}

TEST_F(ScreenMouseTest, AnimatedPointerStepsThroughItsFrames) {
  std::string path = (std::filesystem::temp_directory_path() / "h10_pointer_test.ani").string();
  std::ofstream(path, std::ios::binary) << TwoFramePointer();
  Run({"mouse.load(\"" + path + "\")"});
  ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
  EXPECT_EQ(QGuiApplication::overrideCursor()->hotSpot(), QPoint(1, 1));
  QTRY_COMPARE_WITH_TIMEOUT(QGuiApplication::overrideCursor()->hotSpot(), QPoint(6, 6), 2000);
  QTRY_COMPARE_WITH_TIMEOUT(QGuiApplication::overrideCursor()->hotSpot(), QPoint(1, 1), 2000);
  std::filesystem::remove(path);
}

// Needs a display whose pixels and pointer are real.
class DisplayTest : public ScreenMouseTest {
 protected:
  void SetUp() override {
    if (QGuiApplication::platformName() == "offscreen") GTEST_SKIP() << "needs a display (xvfb-run)";
  }
};

TEST_F(DisplayTest, PixelsOfADrawnWindowReadBackFromTheScreen) {
  const gfx::Colour colour = gfx::MakeColour(200, 40, 90);
  host::WindowSlot& slot = host::Windows(engine).at(0);
  slot.image = gfx::Image(40, 30, 24);
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 40; ++x) slot.image.SetPixel(x, y, x < 20 ? colour : gfx::MakeColour(0, 0, 0));
  main->update();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(main));
  QTRY_COMPARE_WITH_TIMEOUT(Eval("screen.getpixel(55,65)"), std::to_string(colour), 3000);
  EXPECT_EQ(Eval("screen.getpixel(85,65)"), "0");
  EXPECT_EQ(Eval("screen.getpixel(-5,-5)"), "-1");  // off the screen

  // A copy into a fresh memory image: grown to 30 by 20, filled from the screen.
  Run({"screen.copyto.-1(50,60,30,20)"});
  gfx::Image* copy = gfx::ResolveImage(engine, "-1");
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->width(), 30);
  EXPECT_EQ(copy->height(), 20);
  EXPECT_EQ(copy->GetPixel(0, 0), colour);
  EXPECT_EQ(copy->GetPixel(19, 19), colour);
  EXPECT_EQ(copy->GetPixel(25, 5), gfx::MakeColour(0, 0, 0));
  // With an image offset the block is (w + dx) wide and lands at dx.
  Run({"screen.copyto.-2(50,60,10,10,5,0)"});
  gfx::Image* shifted = gfx::ResolveImage(engine, "-2");
  EXPECT_EQ(shifted->width(), 10);
  EXPECT_EQ(shifted->GetPixel(5, 0), colour);
}

TEST_F(DisplayTest, PointerMovedAndReadBack) {
  ASSERT_TRUE(QTest::qWaitForWindowExposed(main));
  Run({"mouse.pos(70,75)"});
  QTRY_COMPARE_WITH_TIMEOUT(Eval("mouse.x()"), std::string("70"), 3000);
  EXPECT_EQ(Eval("mouse.y()"), "75");
  EXPECT_EQ(Eval("mouse.main.x()"), "20");
  EXPECT_EQ(Eval("mouse.main.y()"), "15");
  EXPECT_EQ(Eval("mouse.isoverqel()"), "1");
  Run({"mouse.pos(10,10)"});  // left of and above window 0
  QTRY_COMPARE_WITH_TIMEOUT(Eval("mouse.main.x()"), std::string("-40"), 3000);
  EXPECT_EQ(Eval("mouse.isovervur()"), "0");
}

}  // namespace
}  // namespace hosttest
