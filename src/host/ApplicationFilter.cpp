// The application-wide filter (see ApplicationFilter.h). All its events are raised
// queued for window 0; the suffix rule of each is noted beside it.
//
// Qt hands an input event to the platform window first, then to the widget under
// the pointer (or with the focus), then, while no one accepts it, to that widget's
// parents. The filter takes each event once: at its first widget, and only input
// that came from the desktop (spontaneous), as a message taken from the queue
// would be; events the engine sends itself are not input.
#include "host/ApplicationFilter.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QWidget>

#include "host/HostState.h"
#include "host/StatusIcon.h"
#include "host/TrazIvorizWin.h"
#include "host/VirtualKeys.h"
#include "lang/Interpreter.h"

namespace host {

namespace {

// The events of one mouse button: the first with window 0's name appended, the
// second without.
struct ButtonEvents {
  Qt::MouseButton button;
  QEvent::Type type;
  const char* suffixed;
  const char* plain;
};

constexpr ButtonEvents kButtonEvents[] = {
    {Qt::LeftButton, QEvent::MouseButtonPress, "mouse:global:lbutton:down", "mouse:global:left:down"},
    {Qt::LeftButton, QEvent::MouseButtonRelease, "mouse:global:lbutton:up", "mouse:global:left:up"},
    {Qt::LeftButton, QEvent::MouseButtonDblClick, "mouse:global:lbutton:dblclick", "mouse:global:left:dblclick"},
    {Qt::RightButton, QEvent::MouseButtonPress, "mouse:global:rbutton:down", "mouse:global:right:down"},
    {Qt::RightButton, QEvent::MouseButtonRelease, "mouse:global:rbutton:up", "mouse:global:right:up"},
    {Qt::RightButton, QEvent::MouseButtonDblClick, "mouse:global:rbutton:dblclick", "mouse:global:right:dblclick"},
};

bool IsAncestorOf(const QObject* ancestor, const QObject* object) {
  for (const QObject* up = object ? object->parent() : nullptr; up; up = up->parent())
    if (up == ancestor) return true;
  return false;
}

class ApplicationFilter : public QObject {
 public:
  explicit ApplicationFilter(lang::Engine& engine) : engine_(engine) {}

 protected:
  bool eventFilter(QObject* receiver, QEvent* event) override {
    switch (event->type()) {
      case QEvent::MouseButtonPress:
      case QEvent::MouseButtonRelease:
      case QEvent::MouseButtonDblClick:
      case QEvent::MouseMove:
        if (!receiver->isWidgetType() || !event->spontaneous()) return false;
        if (IsStatusIconWidget(static_cast<QWidget*>(receiver)))
          return HandleStatusIconMouse(engine_, static_cast<QWidget*>(receiver), static_cast<QMouseEvent*>(event));
        Mouse(static_cast<QWidget*>(receiver), static_cast<QMouseEvent*>(event));
        break;
      case QEvent::KeyPress:
      case QEvent::KeyRelease:
        if (!receiver->isWidgetType() || !event->spontaneous()) return false;
        if (!FirstSight(receiver, static_cast<QKeyEvent*>(event))) return false;
        Key(static_cast<QKeyEvent*>(event));
        break;
      case QEvent::Move:
      case QEvent::Resize:
        // Windows of the engine, not the tray's icon window (the desktop's, in effect).
        if (receiver->isWidgetType() && !IsStatusIconWidget(static_cast<QWidget*>(receiver)) &&
            (static_cast<QWidget*>(receiver)->isWindow() || dynamic_cast<TrazIvorizWin*>(receiver)))
          Raise("window:moved", true);
        break;
      default:
        return false;
    }
    // The hooks, in their order; the first that takes the event ends its way.
    FilterHooks& hooks = Hooks(engine_);
    for (FilterHook* hook : {&hooks.menuCommand, &hooks.editorKeys, &hooks.browser})
      if (*hook && (*hook)(receiver, event)) return true;
    return false;
  }

 private:
  void Raise(const char* name, bool suffix) { lang::FireEvent(engine_, name, false, 0, suffix); }

  void Mouse(QWidget* widget, QMouseEvent* event) {
    if (event->type() == QEvent::MouseMove) {
      Raise("mouse:global:move", false);
      return;
    }
    // A press on a window that is not the active one activates it first.
    if (event->type() == QEvent::MouseButtonPress && widget->window() != QApplication::activeWindow())
      Raise("mouse:global:activate", false);
    for (const ButtonEvents& row : kButtonEvents) {
      if (row.button != event->button() || row.type != event->type()) continue;
      Raise(row.suffixed, true);
      Raise(row.plain, false);
    }
  }

  void Key(QKeyEvent* event) {
    // The desktop repeats a held key as further presses; a release comes once.
    if (event->type() == QEvent::KeyRelease && event->isAutoRepeat()) return;
    State(engine_).lastGlobalKeyCode = VirtualKeyOf(*event);
    Raise(event->type() == QEvent::KeyPress ? "keyboard:global:down" : "keyboard:global:up", true);
  }

  // A key event travels from the focus widget up through its parents as the same
  // event object: only its first receiver counts.
  bool FirstSight(QObject* receiver, QKeyEvent* event) {
    const bool again = event == lastKey_ && event->type() == lastKeyType_ &&
                       event->timestamp() == lastKeyTime_ && lastKeyReceiver_ &&
                       IsAncestorOf(receiver, lastKeyReceiver_);
    lastKey_ = event;
    lastKeyType_ = event->type();
    lastKeyTime_ = event->timestamp();
    if (!again) lastKeyReceiver_ = receiver;
    return !again;
  }

  lang::Engine& engine_;
  const QEvent* lastKey_ = nullptr;
  QEvent::Type lastKeyType_ = QEvent::None;
  quint64 lastKeyTime_ = 0;
  QPointer<QObject> lastKeyReceiver_;
};

}  // namespace

ApplicationFilterState::~ApplicationFilterState() {
  if (filter && QCoreApplication::instance()) QCoreApplication::instance()->removeEventFilter(filter.get());
}

void InstallApplicationFilter(lang::Engine& engine) {
  ApplicationFilterState& state = engine.State<ApplicationFilterState>();
  if (state.filter || !QCoreApplication::instance()) return;
  state.filter = std::make_unique<ApplicationFilter>(engine);
  QCoreApplication::instance()->installEventFilter(state.filter.get());
}

}  // namespace host
