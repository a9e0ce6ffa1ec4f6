// The message map of the script window form: what a window does with the
// notifications of the desktop about itself.
//
// - A move raises "window:move" (with the window's name) and "winmove" (without).
//   Qt reports a move the engine makes at once and again when the desktop confirms
//   it; the confirmation changes nothing and raises nothing.
// - A move or resize the desktop makes on its own (the user dragging the frame or
//   its edges, a keyboard move of the window manager) raises "window:moving" or
//   "window:sizing" first. The engine's own moves raise neither.
// - Activation raises "window:gotfocus" or "window:lostfocus", except while the
//   window's focus hold-off is above 0: each activation change then only counts it
//   down (window 0 ignores its first two this way). Only top-level windows are
//   activated.
#include <QMoveEvent>

#include "host/TrazIvorizWin.h"
#include "host/WindowTable.h"
#include "lang/Interpreter.h"

namespace host {

void TrazIvorizWin::HandleMessage(QEvent* event) {
  if (detached_) return;
  WindowTable& windows = Windows(engine_);
  const bool holdsForm = windows.Exists(index_) && windows.at(index_).form == this;
  switch (event->type()) {
    case QEvent::Move: {
      auto* move = static_cast<QMoveEvent*>(event);
      if (!holdsForm || move->pos() == move->oldPos()) return;
      if (event->spontaneous() && isWindow() && !Raise("window:moving")) return;
      if (!Raise("window:move")) return;
      lang::FireEvent(engine_, "winmove", false, index_, false);
      return;
    }
    case QEvent::Resize:
      // Qt passes on a size from the desktop only when it differs from the one the
      // engine set.
      if (holdsForm && event->spontaneous() && isWindow()) Raise("window:sizing");
      return;
    case QEvent::WindowActivate:
    case QEvent::WindowDeactivate:
      // Qt passes a window's activation on to the widgets inside it; a window placed
      // inside another is not activated itself.
      if (!isWindow()) return;
      if (focusHoldOff_ <= 0 && !Raise(event->type() == QEvent::WindowActivate ? "window:gotfocus" : "window:lostfocus"))
        return;
      if (focusHoldOff_ > 0) --focusHoldOff_;
      return;
    default:
      return;
  }
}

}  // namespace host
