// The clipboard through "system" "clipboard": texts and the draw command's images
// go on and come back (inside the process offscreen), the format prefers a picture,
// and addresses that name no image are "Invalid image.".
#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>
#include <QBuffer>
#include <QEventLoop>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryFile>
#include <QTest>
#include <QTimer>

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

// Pictures another program left broken or oversized: the image stays as it was.
TEST_F(ClipboardTest, MalformedAndHugePicturesLeaveTheImage) {
  // A PNG whose header claims 100000 by 100000 pixels, and bytes that are no picture.
  QByteArray huge = QByteArray::fromHex("89504e470d0a1a0a0000000d49484452000186a0000186a00802000000");
  for (const QByteArray& bytes : {huge, QByteArray("\x89PNG\r\n\x1a\n garbage", 18)}) {
    auto* data = new QMimeData;
    data->setData("image/png", bytes);
    QGuiApplication::clipboard()->setMimeData(data);
    Run({"&m = draw.mem.create()", "draw.&m.size(3, 2)", "system.clipboard.get.image(&m)",
         "note.width(draw.&m.width())", "note.height(draw.&m.height())"});
    EXPECT_EQ(Notes(), "width=3,height=2");
  }
}

// Runs a program to its end while this process goes on serving the clipboard; its
// standard output.
QByteArray RunServing(const QString& program, const QStringList& arguments, const QByteArray& input = {}) {
  QProcess process;
  QEventLoop loop;
  QObject::connect(&process, &QProcess::finished, &loop, &QEventLoop::quit);
  QTimer::singleShot(10000, &loop, &QEventLoop::quit);
  process.start(program, arguments);
  if (!input.isEmpty()) process.write(input);
  process.closeWriteChannel();
  loop.exec();
  if (process.state() != QProcess::NotRunning) process.kill();
  process.waitForFinished();
  return process.readAllStandardOutput();
}

// On a real display the picture crosses to other programs and back: an image the
// engine copies is read as PNG by xclip, and a PNG xclip offers comes into an image.
using DisplayClipboardTest = DrawCommandTest;

TEST_F(DisplayClipboardTest, ImagesCrossToOtherPrograms) {
  if (QGuiApplication::platformName() == "offscreen") GTEST_SKIP() << "needs a display (runs under xvfb)";
  if (QStandardPaths::findExecutable("xclip").isEmpty()) GTEST_SKIP() << "xclip is not installed (scripts/setup.sh installs it)";
  Run({"&m = draw.mem.create()", "draw.&m.size(6, 4)", "draw.&m.setpixel(5, 3, 16711680)",
       "system.clipboard.set.image(&m)"});
  const QImage pasted = QImage::fromData(RunServing("xclip", {"-selection", "clipboard", "-t", "image/png", "-o"}), "PNG");
  ASSERT_EQ(pasted.size(), QSize(6, 4));
  EXPECT_EQ(pasted.pixelColor(5, 3), QColor(0, 0, 255));

  QImage offered(3, 7, QImage::Format_RGB32);
  offered.fill(QColor(0, 255, 0));
  QByteArray png;
  QBuffer buffer(&png);
  offered.save(&buffer, "PNG");
  // xclip stays behind to serve the picture until another program takes the clipboard.
  QProcess::startDetached("sh", {"-c", "xclip -selection clipboard -t image/png -i -loops 1 < \"$0\"", [&] {
    static QTemporaryFile file;
    file.open();
    file.write(png);
    file.flush();
    return file.fileName();
  }()});
  QTest::qWait(500);
  Run({"&n = draw.mem.create()", "system.clipboard.get.image(&n)", "note.width(draw.&n.width())",
       "note.height(draw.&n.height())", "note.pixel(draw.&n.getpixel(1, 1))"});
  EXPECT_EQ(Notes(), "width=3,height=7,pixel=65280");
}

}  // namespace
}  // namespace gfxtest
