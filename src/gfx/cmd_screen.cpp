// The screen command: sizes of the screen, of each monitor and of the work area,
// the display mode (through XRandR where an X display offers the xrandr tool), a
// pixel of the screen and a copy of a screen rectangle into an image.
#include <QGuiApplication>
#include <QPainter>
#include <QPixmap>
#include <QProcess>
#include <QScreen>
#include <QStandardPaths>

#include "gfx/DrawCommand.h"
#include "host/QtImageView.h"
#include "gfx/ScreenMouseCommands.h"
#include "gfx/image/Colour.h"
#include "lang/Evaluator.h"
#include "lang/Interpreter.h"
#include "lang/Params.h"

namespace gfx {

using lang::Engine;
using lang::Result;

namespace {

QScreen* Primary() { return QGuiApplication::primaryScreen(); }

// Which edge or size of a rectangle word 3 asks for.
Result RectPart(const QRect& rect, std::string_view word) {
  if (word == "left") return lang::IntegerText(rect.left());
  if (word == "top") return lang::IntegerText(rect.top());
  if (word == "width") return lang::IntegerText(rect.width());
  return lang::IntegerText(rect.height());
}

// A monitor outside 0 .. count - 1 gives an empty result.
Result MonitorPart(Engine& e) {
  QList<QScreen*> screens = QGuiApplication::screens();
  int number = lang::IntParam(e, 1, 0);
  if (number < 0 || number >= screens.size()) return std::nullopt;
  return RectPart(screens[number]->geometry(), e.record.word(3));
}

Result MonitorCount(Engine& e) { return lang::IntegerText(QGuiApplication::screens().size()); }

constexpr lang::SubCommand kMonitorWords[] = {
    {"count", MonitorCount},   // number of monitors
    {"left", MonitorPart},     // edges and sizes of monitor p1, virtual-screen pixels
    {"top", MonitorPart},
    {"width", MonitorPart},
    {"height", MonitorPart},
};

Result Monitor(Engine& e) { return lang::DispatchSubCommand(e, kMonitorWords, 3); }

// The work area: the primary screen without panels and task bars.
Result DesktopPart(Engine& e) {
  QScreen* screen = Primary();
  return RectPart(screen ? screen->availableGeometry() : QRect(), e.record.word(3));
}

constexpr lang::SubCommand kDesktopWords[] = {
    {"left", DesktopPart},
    {"top", DesktopPart},
    {"width", DesktopPart},
    {"height", DesktopPart},
};

Result Desktop(Engine& e) { return lang::DispatchSubCommand(e, kDesktopWords, 3); }

Result Width(Engine& e) { return lang::IntegerText(Primary() ? Primary()->geometry().width() : 0); }
Result Height(Engine& e) { return lang::IntegerText(Primary() ? Primary()->geometry().height() : 0); }

// The xrandr tool when the display is an X display that can run it.
QString XrandrTool() {
  if (QGuiApplication::platformName() != "xcb") return {};
  return QStandardPaths::findExecutable("xrandr");
}

bool RunXrandr(const QStringList& arguments) {
  QString tool = XrandrTool();
  if (tool.isEmpty()) return false;
  QProcess process;
  process.start(tool, arguments);
  return process.waitForFinished(10000) && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

// An X display changes its size but not its depth: a depth other than the
// screen's can only be had by the size alone (the last step of the mode change).
// Without XRandR every change fails.
Result ResolutionSet(Engine& e) {
  int width = lang::IntParam(e, 1, 640), height = lang::IntParam(e, 2, 480);
  if (XrandrTool().isEmpty() || width <= 0 || height <= 0) return std::string("0");
  QString size = QString("%1x%2").arg(width).arg(height);
  if (RunXrandr({"--size", size})) return std::string("1");
  RunXrandr({"--size", "0"});  // back to the stored mode
  return std::string("0");
}

Result ResolutionRestore(Engine& e) {
  RunXrandr({"--size", "0"});
  return std::nullopt;
}

constexpr lang::SubCommand kResolutionWords[] = {
    {"set", ResolutionSet},          // width, height, bits per pixel; "1" or "0"
    {"restore", ResolutionRestore},  // the stored mode
};

Result Resolution(Engine& e) { return lang::DispatchSubCommand(e, kResolutionWords, 3); }

// A rectangle of the whole screen as it shows now.
QImage GrabScreen(int x, int y, int width, int height) {
  QScreen* screen = Primary();
  if (!screen || width <= 0 || height <= 0) return {};
  return screen->grabWindow(0, x, y, width, height).toImage().convertToFormat(QImage::Format_RGB32);
}

// A point off the screen reads as -1 (no colour).
Result GetPixel(Engine& e) {
  int x = lang::IntParam(e, 1, 0), y = lang::IntParam(e, 2, 0);
  QScreen* screen = Primary();
  if (!screen || !screen->virtualGeometry().contains(x, y)) return lang::IntegerText(-1);
  QImage grabbed = GrabScreen(x, y, 1, 1);
  if (grabbed.isNull() || grabbed.width() < 1 || grabbed.height() < 1) return lang::IntegerText(-1);
  QRgb pixel = grabbed.pixel(0, 0);
  return lang::IntegerText(MakeColour(qRed(pixel), qGreen(pixel), qBlue(pixel)));
}

// The image grows to w by h; a block of (w + dx) by (h + dy) screen pixels from
// (sx, sy) lands at (dx, dy), cut at the image's edges.
Result CopyTo(Engine& e) {
  Image* image = ResolveImage(e, e.record.word(3));
  if (!image) {
    lang::ReportScriptError(e, kInvalidImageMessage);
    return std::nullopt;
  }
  QScreen* screen = Primary();
  QSize size = screen ? screen->geometry().size() : QSize(0, 0);
  int sx = lang::IntParam(e, 1, 0), sy = lang::IntParam(e, 2, 0);
  int w = lang::IntParam(e, 3, size.width()), h = lang::IntParam(e, 4, size.height());
  int dx = lang::IntParam(e, 5, 0), dy = lang::IntParam(e, 6, 0);
  if (w > 0 && h > 0 && !image->GrowTo(w, h)) return std::nullopt;
  // Only the part that lands inside the image is read from the screen.
  int64_t right = std::min<int64_t>(int64_t{dx} + w + dx, image->width());
  int64_t bottom = std::min<int64_t>(int64_t{dy} + h + dy, image->height());
  int64_t left = std::max<int64_t>(dx, 0), top = std::max<int64_t>(dy, 0);
  if (right <= left || bottom <= top) return std::nullopt;
  QImage block = GrabScreen(static_cast<int>(sx + (left - dx)), static_cast<int>(sy + (top - dy)),
                            static_cast<int>(right - left), static_cast<int>(bottom - top));
  if (block.isNull()) return std::nullopt;
  if (host::PaintableInPlace(*image)) {
    QImage target = host::WrapImage(*image);
    QPainter painter(&target);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.drawImage(QPoint(static_cast<int>(left), static_cast<int>(top)), block);
    return std::nullopt;
  }
  for (int row = 0; row < block.height(); ++row)
    for (int column = 0; column < block.width(); ++column) {
      QRgb pixel = block.pixel(column, row);
      image->SetPixel(left + column, top + row, MakeColour(qRed(pixel), qGreen(pixel), qBlue(pixel)));
    }
  return std::nullopt;
}

constexpr lang::SubCommand kScreenWords[] = {
    {"monitor", Monitor},        // count, or an edge or size of monitor p1
    {"resolution", Resolution},  // display mode change and restore
    {"width", Width},            // primary screen width
    {"height", Height},          // primary screen height
    {"desktop", Desktop},        // the work area
    {"getpixel", GetPixel},      // colour of a screen pixel
    {"copyto", CopyTo},          // screen rectangle into an image
};

Result ScreenCommand(Engine& e) { return lang::DispatchSubCommand(e, kScreenWords, 2); }

}  // namespace

void OpenScreen(lang::Engine& engine) { engine.commands.Add("screen", ScreenCommand); }

}  // namespace gfx
