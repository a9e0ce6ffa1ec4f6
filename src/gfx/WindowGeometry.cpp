// Where a window is and how large: left, top, width and height (frame included),
// the frame's thickness, the client area, the stored position that the idle pass
// follows ("pos" and its variants, saved and loaded positions) and the monitor.
#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <algorithm>
#include <optional>

#include "gfx/WindowOperations.h"
#include "lang/Evaluator.h"
#include "sys/WindowPositions.h"

namespace gfx {

using lang::Engine;
using lang::Result;

int WindowWidth(const QWidget& form) { return form.frameGeometry().width(); }
int WindowHeight(const QWidget& form) { return form.frameGeometry().height(); }

namespace {

// The frame around the client area, or nothing while the window knows no sound
// one: none reported yet, or for a moment after the window was made anew a frame
// rectangle that does not hold the client area.
std::optional<QSize> KnownFrame(const QWidget& form) {
  const QRect frame = form.frameGeometry(), client = form.geometry();
  if (!frame.contains(client) || frame == client) return std::nullopt;
  return frame.size() - client.size();
}

void PlaceFrame(QWidget& form, const QRect& rect) {
  const QSize frame = form.isWindow() ? KnownFrame(form).value_or(QSize(0, 0)) : QSize(0, 0);
  form.move(rect.topLeft());
  form.resize(std::max(0, rect.width() - frame.width()), std::max(0, rect.height() - frame.height()));
}

// True when the window will get a frame from the window manager that it does not
// know yet: a decorated top-level window whose frame has not been reported (before
// it is shown, and for a moment after each time it is made anew).
bool FrameUnknown(const QWidget& form) {
  return form.isWindow() && !form.windowFlags().testFlag(Qt::FramelessWindowHint) && !KnownFrame(form);
}

// Places a window again at the rectangle it was asked for once its frame is known:
// sizes given frame included would otherwise become the client size, and the
// window would grow by its frame each time a saved position is restored.
class FrameWatcher : public QObject {
 public:
  static constexpr const char* kName = "razFrameWatcher";

  static void Watch(QWidget& form, const QRect& wanted) {
    auto* watcher = dynamic_cast<FrameWatcher*>(form.findChild<QObject*>(kName, Qt::FindDirectChildrenOnly));
    if (!watcher) {
      watcher = new FrameWatcher(&form);
      form.installEventFilter(watcher);
    }
    watcher->wanted_ = wanted;
  }
  static void Forget(QWidget& form) {
    delete dynamic_cast<FrameWatcher*>(form.findChild<QObject*>(kName, Qt::FindDirectChildrenOnly));
  }

 private:
  explicit FrameWatcher(QWidget* form) : QObject(form) { setObjectName(kName); }

  // The window manager's report of the frame comes with no event of its own: any
  // event of the window after it will do, and the window is placed from the loop.
  bool eventFilter(QObject* watched, QEvent* event) override {
    auto* form = static_cast<QWidget*>(watched);
    if (event->type() == QEvent::DeferredDelete || FrameUnknown(*form)) return false;
    form->removeEventFilter(this);
    QMetaObject::invokeMethod(
        form, [form, wanted = wanted_] {
          if (!FrameUnknown(*form) && form->frameGeometry() != wanted) PlaceFrame(*form, wanted);
        },
        Qt::QueuedConnection);
    deleteLater();
    return false;
  }

  QRect wanted_;
};

}  // namespace

void SetWindowRect(QWidget& form, int left, int top, int width, int height) {
  const QRect wanted(left, top, width, height);
  PlaceFrame(form, wanted);
  if (FrameUnknown(form)) FrameWatcher::Watch(form, wanted);
  else FrameWatcher::Forget(form);
}

namespace {

float Hundredths(int pixels) { return static_cast<float>(pixels) * 100.0f; }

// The window's rectangle in screen coordinates, frame included.
QRect ScreenRect(const QWidget& form) {
  if (form.isWindow()) return form.frameGeometry();
  return QRect(form.mapToGlobal(QPoint(0, 0)), form.size());
}

// left and top: read the window's place now; write the stored position, which
// the window reaches at the next idle pass (when it follows its position).
Result Left(Engine& e) {
  if (!Given(e, 1)) return lang::IntegerText(AddressedForm(e).x());
  AddressedSlot(e).positionX = Hundredths(lang::IntParam(e, 1, 0));
  return std::nullopt;
}

Result Top(Engine& e) {
  if (!Given(e, 1)) return lang::IntegerText(AddressedForm(e).y());
  AddressedSlot(e).positionY = Hundredths(lang::IntParam(e, 1, 0));
  return std::nullopt;
}

Result Width(Engine& e) {
  QWidget& form = AddressedForm(e);
  if (!Given(e, 1)) return lang::IntegerText(WindowWidth(form));
  SetWindowRect(form, form.x(), form.y(), lang::IntParam(e, 1, 50), WindowHeight(form));
  return std::nullopt;
}

Result Height(Engine& e) {
  QWidget& form = AddressedForm(e);
  if (!Given(e, 1)) return lang::IntegerText(WindowHeight(form));
  SetWindowRect(form, form.x(), form.y(), WindowWidth(form), lang::IntParam(e, 1, 50));
  return std::nullopt;
}

// The frame's thickness on each side: between the window's rectangle and its
// client area, both in screen coordinates.
struct FrameSides {
  QRect window;
  QPoint client;
  QSize clientSize;
};

FrameSides Sides(const QWidget& form) {
  return {ScreenRect(form), form.mapToGlobal(QPoint(0, 0)), form.size()};
}

Result BorderLeft(Engine& e) {
  FrameSides s = Sides(AddressedForm(e));
  return lang::IntegerText(s.client.x() - s.window.left());
}
Result BorderTop(Engine& e) {
  FrameSides s = Sides(AddressedForm(e));
  return lang::IntegerText(s.client.y() - s.window.top());
}
Result BorderRight(Engine& e) {
  FrameSides s = Sides(AddressedForm(e));
  return lang::IntegerText(s.window.width() + s.window.left() - s.clientSize.width() - s.client.x());
}
Result BorderBottom(Engine& e) {
  FrameSides s = Sides(AddressedForm(e));
  return lang::IntegerText(s.window.height() + s.window.top() - s.clientSize.height() - s.client.y());
}

constexpr lang::SubCommand kBorderWords[] = {
    {"left", BorderLeft}, {"top", BorderTop}, {"right", BorderRight}, {"bottom", BorderBottom}};

// Any other word 4 gives an empty result rather than the user-function fallback.
Result Border(Engine& e) {
  for (const lang::SubCommand& row : kBorderWords)
    if (row.word == e.record.word(4)) return row.handler(e);
  return std::nullopt;
}

bool NormalState(const QWidget& form) {
  return !(form.windowState() & (Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen));
}

Result ClientWidth(Engine& e) {
  QWidget& form = AddressedForm(e);
  if (!Given(e, 1)) return lang::IntegerText(form.width());
  if (NormalState(form)) form.resize(std::max(0, lang::IntParam(e, 1, 50)), form.height());
  return std::nullopt;
}

Result ClientHeight(Engine& e) {
  QWidget& form = AddressedForm(e);
  if (!Given(e, 1)) return lang::IntegerText(form.height());
  if (NormalState(form)) form.resize(form.width(), std::max(0, lang::IntParam(e, 1, 50)));
  return std::nullopt;
}

Result ClientArea(Engine& e) {
  QWidget& form = AddressedForm(e);
  if (NormalState(form))
    form.resize(std::max(0, lang::IntParam(e, 1, 50)), std::max(0, lang::IntParam(e, 2, 50)));
  return std::nullopt;
}

// p1-p4: left, top, width, height, each defaulting to the window's current value.
QRect RequestedRect(Engine& e, const QWidget& form) {
  return QRect(lang::IntParam(e, 1, form.x()), lang::IntParam(e, 2, form.y()),
               lang::IntParam(e, 3, WindowWidth(form)), lang::IntParam(e, 4, WindowHeight(form)));
}

// Stores the position; the size changes at once, and with it the place.
Result Pos(Engine& e) {
  QWidget& form = AddressedForm(e);
  host::WindowSlot& slot = AddressedSlot(e);
  QRect rect = RequestedRect(e, form);
  slot.positionX = Hundredths(rect.x());
  slot.positionY = Hundredths(rect.y());
  if (rect.width() != WindowWidth(form) || rect.height() != WindowHeight(form))
    SetWindowRect(form, rect.x(), rect.y(), rect.width(), rect.height());
  return std::nullopt;
}

// As "pos", with the grab point in p5, p6, and the window always moved at once.
Result PosNow(Engine& e) {
  QWidget& form = AddressedForm(e);
  host::WindowSlot& slot = AddressedSlot(e);
  QRect rect = RequestedRect(e, form);
  slot.positionX = Hundredths(rect.x());
  slot.positionY = Hundredths(rect.y());
  slot.grab = QPoint(lang::IntParam(e, 5, slot.grab.x()), lang::IntParam(e, 6, slot.grab.y()));
  SetWindowRect(form, rect.x(), rect.y(), rect.width(), rect.height());
  return std::nullopt;
}

Result PosRel(Engine& e) {
  QWidget& form = AddressedForm(e);
  host::WindowSlot& slot = AddressedSlot(e);
  slot.positionX = Hundredths(form.x() + lang::IntParam(e, 1, 0));
  slot.positionY = Hundredths(form.y() + lang::IntParam(e, 2, 0));
  return std::nullopt;
}

std::string PositionKey(Engine& e) { return sys::WindowPositionKey(Addressed(e), Param(e, 1)); }

Result PosSave(Engine& e) {
  QRect rect = ScreenRect(AddressedForm(e));
  sys::SaveWindowPosition(e, PositionKey(e), rect.x(), rect.y(), rect.width(), rect.height());
  return std::nullopt;
}

Result PosLoad(Engine& e) {
  int left = 0, top = 0, width = 0, height = 0;
  if (!sys::LoadWindowPosition(e, PositionKey(e), left, top, width, height)) return lang::FlagText(false);
  SetWindowRect(AddressedForm(e), left, top, width, height);
  AddressedSlot(e).positionX = Hundredths(left);
  AddressedSlot(e).positionY = Hundredths(top);
  return lang::FlagText(true);
}

constexpr lang::SubCommand kPosWords[] = {
    {"", Pos},           // window.N.pos(left, top, width, height)
    {"now", PosNow},     // ... moved at once, with the grab point
    {"rel", PosRel},     // relative to the current place
    {"save", PosSave},   // into the window positions of the package
    {"load", PosLoad},   // back from there: "1" when found
};

Result PosWords(Engine& e) { return lang::DispatchSubCommand(e, kPosWords, 4); }

QScreen* ScreenOf(const QWidget& form) {
  QScreen* screen = form.screen();
  return screen ? screen : QGuiApplication::primaryScreen();
}

template <int (QRect::*Measure)() const>
Result MonitorMeasure(Engine& e) {
  QScreen* screen = ScreenOf(AddressedForm(e));
  if (!screen) return std::nullopt;
  return lang::IntegerText((screen->geometry().*Measure)());
}

// Monitors are numbered from 0 in the order the display lists them.
Result MonitorIndex(Engine& e) {
  QScreen* screen = ScreenOf(AddressedForm(e));
  return lang::IntegerText(std::max<int64_t>(0, QGuiApplication::screens().indexOf(screen)));
}

constexpr lang::SubCommand kMonitorWords[] = {
    {"left", MonitorMeasure<&QRect::left>},   {"top", MonitorMeasure<&QRect::top>},
    {"width", MonitorMeasure<&QRect::width>}, {"height", MonitorMeasure<&QRect::height>},
    {"index", MonitorIndex},
};

Result Monitor(Engine& e) { return lang::DispatchSubCommand(e, kMonitorWords, 4); }

constexpr lang::SubCommand kGeometryOperations[] = {
    {"left", Left},                  // read the left, or store position X
    {"top", Top},                    // read the top, or store position Y
    {"width", Width},                // read or set the width (frame included)
    {"height", Height},              // read or set the height
    {"border", Border},              // frame thickness per side
    {"clientwidth", ClientWidth},    // client area width
    {"clientheight", ClientHeight},  // client area height
    {"clientarea", ClientArea},      // both at once
    {"pos", PosWords},               // stored position and size
    {"monitor", Monitor},            // the monitor the window is on
};

}  // namespace

std::span<const lang::SubCommand> GeometryOperations() { return kGeometryOperations; }

}  // namespace gfx
