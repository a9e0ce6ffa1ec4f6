// The pointer poll (see QelTimer.h).
#include "host/QelTimer.h"

#include <QApplication>
#include <QCursor>
#include <QMouseEvent>

#include "host/HostState.h"
#include "host/TrazIvorizWin.h"
#include "host/VirtualKeys.h"
#include "host/WindowTable.h"
#include "lang/Interpreter.h"

namespace host {

// The timer is only configured here; it first runs when Ensure is called. The filter is installed
// on the application, so it sees events for every object, but only when an application instance
// already exists.
QelTimer::QelTimer(lang::Engine& engine) : engine_(engine) {
  timer_.setInterval(kIntervalMs);
  QObject::connect(&timer_, &QTimer::timeout, this, [this] { Tick(); });
  if (QCoreApplication::instance()) QCoreApplication::instance()->installEventFilter(this);
}

QelTimer::~QelTimer() {
  if (QCoreApplication::instance()) QCoreApplication::instance()->removeEventFilter(this);
}

// Always returns false, so each event still reaches its target; the filter only records the
// buttons and wakes the poll.
bool QelTimer::eventFilter(QObject*, QEvent* event) {
  switch (event->type()) {
    case QEvent::MouseMove:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
      // The buttons as every mouse event to any of the engine's widgets carries them.
      NoteMouseButtons(static_cast<QMouseEvent*>(event)->buttons());
      Ensure();
      break;
    case QEvent::Enter:
    case QEvent::Leave:
      Ensure();
      break;
    default:
      break;
  }
  return false;
}

void QelTimer::Ensure() {
  // Polling is never restarted once the engine is terminating.
  if (!timer_.isActive() && !engine_.state.terminating) timer_.start();
}

// The cast is needed only because Windows takes a non-const engine; nothing is changed here.
bool QelTimer::NeedsPolling() const {
  auto& engine = const_cast<lang::Engine&>(engine_);
  WindowTable& windows = Windows(engine);
  if (engine.state.terminating) return false;
  if (windows.globalClick != 0 || ButtonsDown() != Qt::NoButton) return true;
  QWidget* under = QApplication::widgetAt(QCursor::pos());
  for (int index = 0; index < windows.countBound; ++index) {
    if (!windows.Exists(index)) continue;
    const WindowSlot& slot = windows.at(index);
    // Polling continues while any window still has "load" pending or its mouse-inside flag
    // disagrees with the widget under the cursor.
    if (slot.form->loadPending() || slot.mouseInside != (under == slot.form)) return true;
  }
  return false;
}

void QelTimer::Tick() {
  WindowTable& windows = Windows(engine_);
  HostState& host = State(engine_);
  QPoint cursor = QCursor::pos();
  Qt::MouseButtons buttons = ButtonsDown();

  // Global clicks: a press on any engine window, released anywhere.
  if (buttons == Qt::NoButton) {
    // globalClick is 1 after a left press and 2 after a right press; the event fires only in a
    // tick where every button is up, and the state is cleared before firing so a handler sees no
    // pending click.
    if (windows.globalClick == 1) {
      windows.globalClick = 0;
      lang::FireEvent(engine_, "mouse:globalclick", true, 0, true);
    } else if (windows.globalClick == 2) {
      windows.globalClick = 0;
      lang::FireEvent(engine_, "mouse:globalrightclick", true, 0, true);
    }
  }
  // widgetAt finds only this application's widgets, so a press counts only over an engine window.
  // With both buttons down the right button wins, and "beforeglobalrightclick" fires in every tick
  // while it is held.
  QWidget* under = QApplication::widgetAt(cursor);
  if (under) {
    if (buttons & Qt::LeftButton) windows.globalClick = 1;
    if (buttons & Qt::RightButton) {
      windows.globalClick = 2;
      lang::FireEvent(engine_, "mouse:beforeglobalrightclick", true, 0, true);
    }
  }

  for (int index = 0; index < windows.countBound; ++index) {
    if (!windows.Exists(index)) continue;
    WindowSlot& slot = windows.at(index);
    TrazIvorizWin* form = slot.form;
    // Asked again for each window because a handler raised for an earlier window may have moved,
    // shown or closed windows.
    under = QApplication::widgetAt(cursor);  // a handler may have changed the windows
    if (under == form && !slot.mouseInside) {
      slot.mouseInside = true;
      // A false result from Raise skips the rest of this window's step.
      if (!form->Raise("mouse:enter")) continue;
    } else if (under != form && slot.mouseInside) {
      slot.mouseInside = false;
      if (!form->Raise("mouse:exit")) continue;
    }
    // Only window 0 raises "load". The pending flag is cleared before the event is raised, so a
    // poll running inside the handler cannot raise it a second time.
    if (index == 0 && form->loadPending()) {
      if (host.hidden) {
        form->hide();
      } else if (!(form->windowFlags() & Qt::WindowStaysOnTopHint)) {
        form->setWindowFlag(Qt::WindowStaysOnTopHint, true);
      }
      form->clearLoadPending();
      if (!form->Raise("load", true)) continue;
      if (!host.hidden) form->show();
    }
  }
  // The timer stops as soon as nothing is left to watch; the event filter starts it again.
  if (!NeedsPolling()) timer_.stop();
}

}  // namespace host
