// The mouse command: the pointer's position on the screen and relative to a
// window, showing and hiding it, moving it, pointer shapes for the application and
// for one window, a pointer loaded from a .cur or .ani file as the user-defined
// pointer (number 100), whether the pointer is over one of the engine's windows,
// and the right-click mode the browser's message filter reads.
#include <QApplication>
#include <QCursor>
#include <QPixmap>
#include <QTimer>
#include <array>
#include <memory>

#include "gfx/ScreenMouseCommands.h"
#include "gfx/WindowOperations.h"
#include "gfx/image/CursorFiles.h"
#include "host/TrazIvorizWin.h"
#include "host/WindowTable.h"
#include "lang/Evaluator.h"
#include "lang/Interpreter.h"
#include "lang/Params.h"
#include "package/ScriptPath.h"

namespace gfx {

using lang::Engine;
using lang::Result;

namespace {

constexpr int kUserDefined = 100;

// Pointer shapes by name: the toolkit's pointer number and the Qt shape.
struct PointerShape {
  std::string_view name;
  int number;
  Qt::CursorShape shape;
};

constexpr PointerShape kShapes[] = {
    {"normal", 0, Qt::ArrowCursor},          // the default arrow
    {"hotspot", -21, Qt::PointingHandCursor},
    {"hourglass", -11, Qt::WaitCursor},
    {"help", -20, Qt::WhatsThisCursor},
    {"none", -1, Qt::BlankCursor},
    {"nodrop", -13, Qt::ForbiddenCursor},
    {"sizewe", -9, Qt::SizeHorCursor},
    {"sizens", -7, Qt::SizeVerCursor},
    {"sizenwse", -8, Qt::SizeFDiagCursor},
    {"sizenesw", -6, Qt::SizeBDiagCursor},
    {"edit", -4, Qt::IBeamCursor},
    {"userdefined", kUserDefined, Qt::BitmapCursor},  // the pointer "load" made
};

int ShapeNumber(const std::string& name) {
  for (const PointerShape& shape : kShapes)
    if (shape.name == name) return shape.number;
  return 0;
}

struct MouseState : lang::SubsystemState {
  int32_t rightClickMode = 0;
  int applicationShape = 0;  // pointer number the whole application shows
  int displayCounter = 0;    // the pointer shows while this is 0 or more
  bool overrideSet = false;  // the application's override pointer is ours
  std::array<int, host::WindowTable::kSlots> windowShapes{};
  // The user-defined pointer: its frames (one for a static pointer) and the steps
  // of an animated one; none when nothing could be loaded.
  std::vector<QCursor> userFrames;
  std::vector<uint32_t> userSequence, userRates;
  size_t userStep = 0;
  std::unique_ptr<QTimer> animation;
};

MouseState& Mouse(Engine& e) { return e.State<MouseState>(); }

// A step of an animated pointer lasts its rate in 1/60 s.
int StepMilliseconds(uint32_t rate) {
  uint64_t milliseconds = uint64_t{rate} * 1000 / 60;
  return milliseconds > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<int>(milliseconds);
}

// The user-defined pointer as it shows now (the default arrow while none is loaded).
QCursor UserPointer(MouseState& mouse) {
  if (mouse.userFrames.empty()) return QCursor(Qt::ArrowCursor);
  size_t frame = mouse.userSequence.empty() ? 0 : mouse.userSequence[mouse.userStep % mouse.userSequence.size()];
  return mouse.userFrames[frame < mouse.userFrames.size() ? frame : 0];
}

QCursor CursorFor(MouseState& mouse, int number) {
  if (number == kUserDefined) return UserPointer(mouse);
  for (const PointerShape& shape : kShapes)
    if (shape.number == number) return QCursor(shape.shape);
  return QCursor(Qt::ArrowCursor);
}

// The application's override pointer: hidden while the display counter is below
// 0, else the application shape unless that is "normal".
void ApplyApplicationPointer(MouseState& mouse) {
  bool hidden = mouse.displayCounter < 0;
  if (!hidden && mouse.applicationShape == 0) {
    if (mouse.overrideSet) QGuiApplication::restoreOverrideCursor();
    mouse.overrideSet = false;
    return;
  }
  QCursor cursor = hidden ? QCursor(Qt::BlankCursor) : CursorFor(mouse, mouse.applicationShape);
  if (mouse.overrideSet) {
    QGuiApplication::changeOverrideCursor(cursor);
  } else {
    QGuiApplication::setOverrideCursor(cursor);
    mouse.overrideSet = true;
  }
}

void ApplyWindowPointer(Engine& e, int index) {
  MouseState& mouse = Mouse(e);
  host::WindowTable& windows = host::Windows(e);
  if (!windows.Exists(index)) return;
  int number = mouse.windowShapes[static_cast<size_t>(index)];
  if (number == 0) {
    windows.at(index).form->unsetCursor();
  } else {
    windows.at(index).form->setCursor(CursorFor(mouse, number));
  }
}

// The next step of an animated user-defined pointer, shown wherever it is in use.
void StepUserPointer(Engine& e) {
  MouseState& mouse = Mouse(e);
  if (mouse.userSequence.size() < 2) return;
  mouse.userStep = (mouse.userStep + 1) % mouse.userSequence.size();
  if (mouse.applicationShape == kUserDefined && mouse.displayCounter >= 0) ApplyApplicationPointer(mouse);
  for (int index = 0; index < host::WindowTable::kSlots; ++index)
    if (mouse.windowShapes[static_cast<size_t>(index)] == kUserDefined) ApplyWindowPointer(e, index);
  mouse.animation->start(StepMilliseconds(mouse.userRates[mouse.userStep]));
}

int Window(Engine& e) { return host::ResolveWindowReference(e, e.record.word(2)); }

QPoint WindowTopLeft(const QWidget& form) {
  return form.isWindow() ? form.frameGeometry().topLeft() : form.mapToGlobal(QPoint(0, 0));
}

Result ScreenX(Engine&) { return lang::IntegerText(QCursor::pos().x()); }
Result ScreenY(Engine&) { return lang::IntegerText(QCursor::pos().y()); }

Result WindowX(Engine& e) {
  return lang::IntegerText(QCursor::pos().x() - WindowTopLeft(*host::Windows(e).at(Window(e)).form).x());
}
Result WindowY(Engine& e) {
  return lang::IntegerText(QCursor::pos().y() - WindowTopLeft(*host::Windows(e).at(Window(e)).form).y());
}

Result ApplicationCursor(Engine& e) {
  MouseState& mouse = Mouse(e);
  mouse.applicationShape = ShapeNumber(lang::Param(e, 1));
  ApplyApplicationPointer(mouse);
  return std::nullopt;
}

Result WindowCursor(Engine& e) {
  int index = Window(e);
  Mouse(e).windowShapes[static_cast<size_t>(index)] = ShapeNumber(lang::Param(e, 1));
  ApplyWindowPointer(e, index);
  return std::nullopt;
}

Result Visible(Engine& e) {
  MouseState& mouse = Mouse(e);
  mouse.displayCounter += lang::FlagParam(e, 1) ? 1 : -1;
  ApplyApplicationPointer(mouse);
  return std::nullopt;
}

Result Pos(Engine& e) {
  QCursor::setPos(lang::IntParam(e, 1, 0), lang::IntParam(e, 2, 0));
  return std::nullopt;
}

QCursor FrameCursor(const CursorFrame& frame) {
  QImage image(frame.picture.width(), frame.picture.height(), QImage::Format_ARGB32);
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) {
      Colour colour = frame.picture.colour.GetPixel(x, y);
      uint8_t alpha = frame.picture.alpha.empty() ? 255 : frame.picture.alpha[static_cast<size_t>(y) * image.width() + x];
      image.setPixel(x, y, qRgba(colour & 0xFF, colour >> 8 & 0xFF, colour >> 16 & 0xFF, alpha));
    }
  return QCursor(QPixmap::fromImage(image), frame.hotX, frame.hotY);
}

// A file that cannot be read leaves the user-defined pointer empty (it then shows
// the default arrow).
Result Load(Engine& e) {
  MouseState& mouse = Mouse(e);
  mouse.applicationShape = 0;
  ApplyApplicationPointer(mouse);
  PointerAnimation pointer;
  std::string error;
  mouse.userFrames.clear();
  mouse.userSequence.clear();
  mouse.userRates.clear();
  mouse.userStep = 0;
  if (!mouse.animation) {
    mouse.animation = std::make_unique<QTimer>();
    mouse.animation->setSingleShot(true);
    QObject::connect(mouse.animation.get(), &QTimer::timeout, [&e] { StepUserPointer(e); });
  }
  mouse.animation->stop();
  if (ReadPointerFile(package::ScriptPath(e.record.param(1)), pointer, error)) {
    for (const CursorFrame& frame : pointer.frames) mouse.userFrames.push_back(FrameCursor(frame));
    mouse.userSequence = pointer.sequence;
    mouse.userRates = pointer.rates;
    if (mouse.userSequence.size() > 1) mouse.animation->start(StepMilliseconds(mouse.userRates[0]));
  }
  for (int index = 0; index < host::WindowTable::kSlots; ++index)
    if (mouse.windowShapes[static_cast<size_t>(index)] == kUserDefined) ApplyWindowPointer(e, index);
  if (lang::NotZeroParam(e, 2)) {
    mouse.applicationShape = kUserDefined;
    ApplyApplicationPointer(mouse);
  }
  return std::nullopt;
}

// Any widget of the engine (a window or a control in it) under the pointer.
Result IsOverEngine(Engine&) { return lang::FlagText(QApplication::widgetAt(QCursor::pos()) != nullptr); }

Result SetRightClickMode(Engine& e) {
  Mouse(e).rightClickMode = lang::IntParam(e, 1, 0);
  return std::nullopt;
}

Result IsOverWindow(Engine& e) { return lang::FlagText(host::Windows(e).at(Window(e)).mouseInside); }

// The tests in their order: which command word is compared, and whether word 2
// must then be a window reference.
struct MouseRow {
  int wordIndex;
  std::string_view word;
  bool namesWindow;
  lang::CommandHandler handler;
};

constexpr MouseRow kMouseRows[] = {
    {2, "x", false, ScreenX},                 // pointer on the screen
    {2, "y", false, ScreenY},
    {3, "x", true, WindowX},                  // pointer relative to the window
    {3, "y", true, WindowY},
    {2, "cursor", false, ApplicationCursor},  // shape for the whole application
    {3, "cursor", true, WindowCursor},        // shape over one window
    {2, "visible", false, Visible},           // show / hide (a display counter)
    {2, "pos", false, Pos},                   // move the pointer
    {2, "load", false, Load},                 // user-defined pointer from a file
    {2, "isoverqel", false, IsOverEngine},    // over one of the engine's windows
    {2, "isovervur", false, IsOverEngine},
    {2, "rightclickmode", false, SetRightClickMode},
    {3, "isoverwindow", true, IsOverWindow},  // the window's mouse-inside flag
};

Result MouseCommand(Engine& e) {
  for (const MouseRow& row : kMouseRows) {
    if (e.record.word(row.wordIndex) != row.word) continue;
    if (row.namesWindow && Window(e) < 0) {
      lang::ReportScriptError(e, host::kInvalidWindowMessage);
      return std::nullopt;
    }
    return row.handler(e);
  }
  return lang::UserFunctionFallback(e);
}

}  // namespace

int32_t RightClickMode(lang::Engine& engine) { return Mouse(engine).rightClickMode; }

QCursor NamedPointer(lang::Engine& engine, const std::string& name) {
  return CursorFor(Mouse(engine), ShapeNumber(name));
}

void OpenMouse(lang::Engine& engine) {
  host::Windows(engine).unloadListeners.push_back(
      [](lang::Engine& e, int index) { Mouse(e).windowShapes[static_cast<size_t>(index)] = 0; });
  engine.commands.Add("mouse", MouseCommand);
}

}  // namespace gfx
