// The clipboard through "system" "clipboard": texts and the draw command's images
// go on and come back (inside the process offscreen), the format prefers a picture,
// and addresses that name no image are "Invalid image.".
#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>

#include "gfx/DrawCommandFixture.h"

namespace gfxtest {
namespace {

using ClipboardTest = DrawCommandTest;

TEST_F(ClipboardTest, TextGoesOnAndComesBack) {
  EXPECT_EQ(Eval("system.clipboard.clear()"), "");
  EXPECT_EQ(Eval("system.clipboard.get.format()"), "unknown");
  Run({"system.clipboard.set.text(\"Hello, board\")"});
  EXPECT_EQ(Eval("system.clipboard.get.format()"), "text");
  EXPECT_EQ(Eval("system.clipboard.get.text()"), "Hello, board");
  EXPECT_EQ(QGuiApplication::clipboard()->text(), "Hello, board");  // other programs see it too
  Run({"system.clipboard.clear()"});
  EXPECT_EQ(Eval("system.clipboard.get.text()"), "");
  // A text longer than a script takes is cut.
  QGuiApplication::clipboard()->setText(QString(300000, 'x'));
  Run({"&t = system.clipboard.get.text()"});
  const int t = engine.variables.Find("t");
  ASSERT_GE(t, 0);
  EXPECT_EQ(engine.variables.at(t).elements[0], std::string(255999, 'x'));
}

TEST_F(ClipboardTest, ImagesRoundTripWithTheirPixels) {
  Run({"&m = draw.mem.create()", "draw.&m.size(7, 5)", "draw.&m.setpixel(0, 0, 255)", "draw.&m.setpixel(2, 3, 65280)",
       "system.clipboard.set.image(&m)", "&n = draw.mem.create()", "system.clipboard.get.image(&n)",
       "note.format(system.clipboard.get.format())", "note.width(draw.&n.width())",
       "note.height(draw.&n.height())", "note.pixel(draw.&n.getpixel(2, 3))", "note.corner(draw.&n.getpixel(0, 0))"});
  EXPECT_EQ(Notes(), "format=bitmap,width=7,height=5,pixel=65280,corner=255");
  // The picture is a copy: changing the image later leaves the clipboard alone.
  const QImage onBoard = QGuiApplication::clipboard()->image();
  ASSERT_EQ(onBoard.size(), QSize(7, 5));
  EXPECT_EQ(onBoard.pixelColor(2, 3), QColor(0, 255, 0));
  EXPECT_EQ(onBoard.pixelColor(0, 0), QColor(255, 0, 0));
  // Both a picture and a text: the picture is the format.
  auto* both = new QMimeData;
  both->setText("words");
  both->setImageData(QImage(2, 2, QImage::Format_RGB32));
  QGuiApplication::clipboard()->setMimeData(both);
  EXPECT_EQ(Eval("system.clipboard.get.format()"), "bitmap");
}

TEST_F(ClipboardTest, BadAddressesAndWordsAreReported) {
  for (const char* statement : {"system.clipboard.set.image(-256)", "system.clipboard.get.image(x)"}) {
    Run({statement});
    EXPECT_NE(engine.state.lastError.find("Invalid image."), std::string::npos) << statement;
  }
  // Unknown words go to the user-function fallback, as every command's do.
  Run({"system.clipboard.get.nosuch(5)"}, {"function.system:clipboard:get:nosuch(w)", "note.called(&w)", "return()"});
  EXPECT_EQ(Notes(), "called=5");
  // An empty clipboard leaves the image as it was.
  QGuiApplication::clipboard()->clear();
  Run({"&m = draw.mem.create()", "draw.&m.size(3, 2)", "system.clipboard.get.image(&m)",
       "note.width(draw.&m.width())", "note.height(draw.&m.height())"});
  EXPECT_EQ(Notes(), "width=3,height=2");
}

}  // namespace
}  // namespace gfxtest
