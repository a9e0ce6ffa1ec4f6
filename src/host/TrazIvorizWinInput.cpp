// Mouse and keyboard handling of the script window form: dragging with the 180 ms
// rule and the movable axes, clicks, right-click and Escape closing, the wheel, and
// keys with the auto-repeat rule.
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScreen>
#include <QWheelEvent>
#include <algorithm>

#include "host/HostState.h"
#include "host/QelTimer.h"
#include "host/TrazIvorizWin.h"
#include "host/Shutdown.h"
#include "host/VirtualKeys.h"
#include "host/WindowTable.h"

namespace host {

namespace {

// A drag moves the window only once this much time has passed since the press.
constexpr uint32_t kDragDelayMs = 180;

// The size of the area a window is kept in: its parent window, else its screen.
QSize DragArea(lang::Engine& engine, const WindowSlot& slot, const QWidget& form) {
  // The parent window's size when the slot names an existing parent; otherwise the form's screen,
  // falling back to the primary screen, and 0 by 0 when no screen is found.
  WindowTable& windows = Windows(engine);
  if (windows.Exists(slot.parentIndex)) return windows.at(slot.parentIndex).form->size();
  QScreen* screen = form.screen() ? form.screen() : QGuiApplication::primaryScreen();
  return screen ? screen->geometry().size() : QSize(0, 0);
}

// The upper bound is checked last, so a window larger than its area ends at the negative maximum:
// area 100 wide, window 150, newLeft 10 gives -50.
int Clamp(int value, int maximum) {
  if (value < 0) value = 0;
  if (value > maximum) value = maximum;
  return value;
}

}  // namespace

void TrazIvorizWin::CloseByUser() {
  // Window 0 closing ends the engine; any other index is unloaded on its own.
  if (index_ == 0) {
    ShutdownEngine(engine_, true);
  } else {
    UnloadWindow(engine_, index_);
  }
}

void TrazIvorizWin::mousePressEvent(QMouseEvent* event) {
  HostState& host = State(engine_);
  WindowTable& windows = Windows(engine_);
  setFocus(Qt::MouseFocusReason);
  // A press on any engine window is the start of a global click.
  if (event->button() == Qt::LeftButton) windows.globalClick = 1;
  if (event->button() == Qt::RightButton) windows.globalClick = 2;
  if (host.poll) host.poll->Ensure();
  // Only the left button starts a drag and raises mouse:down.
  if (event->button() != Qt::LeftButton) return;
  WindowSlot& slot = windows.at(index_);
  if (slot.movable) {
    // State 2 is what mouseMoveEvent checks before moving; any release clears it.
    slot.dragState = 2;
    slot.grab = event->position().toPoint();
    pressTick_ = engine_.host().TickCount();
    positionAtPress_ = pos();
    // Cleared so the throw step on release sees only cursor samples from this drag.
    cursorSample_ = previousCursorSample_ = QPoint(0, 0);
    slot.animation.speed = 0;
  }
  Raise("mouse:down");
}

void TrazIvorizWin::mouseMoveEvent(QMouseEvent* event) {
  if (detached_) return;
  WindowSlot& slot = Windows(engine_).at(index_);
  if (slot.dragState == 2 && slot.movable) {
    QPoint client = event->position().toPoint();
    // The new top-left keeps the pointer at the grab point: window at x 300, grabbed at 40,
    // pointer now at client 55 gives newLeft 315.
    int newLeft = x() + client.x() - slot.grab.x();
    int newTop = y() + client.y() - slot.grab.y();
    // Moves in the first 180 ms change nothing: pressed at tick 1000, a move at 1150 is ignored,
    // one at 1181 drags.
    if (engine_.host().TickCount() - pressTick_ > kDragDelayMs) {
      if (!slot.canGoOut) {
        QSize area = DragArea(engine_, slot, *this);
        newLeft = Clamp(newLeft, area.width() - width());
        newTop = Clamp(newTop, area.height() - height());
      }
      // Only the stored position is updated, in hundredths of a pixel (newLeft 315 becomes 31500);
      // axis 1 leaves Y alone, axis 2 leaves X alone.
      if (slot.dragAxis == 0 || slot.dragAxis == 1) slot.positionX = static_cast<float>(newLeft) * 100.0f;
      if (slot.dragAxis == 0 || slot.dragAxis == 2) slot.positionY = static_cast<float>(newTop) * 100.0f;
      // A false result from Raise ends the handling, skipping mouse:move and the cursor sampling.
      if (!Raise("move")) return;
    }
  }
  QPoint cursor = event->globalPosition().toPoint();
  if (cursor != previousCursorSample_ && !Raise("mouse:move")) return;
  // Keeps the last two global cursor positions, which mouseReleaseEvent passes to the throw step.
  previousCursorSample_ = cursorSample_;
  cursorSample_ = cursor;
}

void TrazIvorizWin::mouseReleaseEvent(QMouseEvent* event) {
  if (detached_) return;
  WindowTable& windows = Windows(engine_);
  WindowSlot& slot = windows.at(index_);
  slot.dragState = 0;
  if (event->button() == Qt::LeftButton) {
    if (!Raise("mouse:up")) return;
    WindowSlot& after = windows.at(index_);
    // A movable window that ended where it was pressed counts as a click, so only a real drag
    // leads to a throw.
    if (!after.movable || pos() == positionAtPress_) {
      Raise("mouse:click");
    } else if (windows.throwStep) {
      windows.throwStep(engine_, index_, previousCursorSample_, cursorSample_);
    }
  } else if (event->button() == Qt::RightButton) {
    // With right-click closing set, the close replaces both right-click events.
    if (!slot.rightClickClose) {
      if (Raise("mouse:rightclick")) Raise("mouse:right:click");
    } else {
      CloseByUser();
    }
  }
}

void TrazIvorizWin::mouseDoubleClickEvent(QMouseEvent* event) {
  if (!Raise("mouse:doubleclick") || !Raise("mouse:dblclick")) return;
  // The second press of a double click is a press as well.
  mousePressEvent(event);
}

void TrazIvorizWin::wheelEvent(QWheelEvent* event) {
  int delta = event->angleDelta().y();
  // A zero vertical delta, as from a horizontal-only wheel, raises nothing.
  if (delta < 0) Raise("mouse:wheel:down");
  if (delta > 0) Raise("mouse:wheel:up");
}

void TrazIvorizWin::keyPressEvent(QKeyEvent* event) { HandleKeyDown(event); }

void TrazIvorizWin::keyReleaseEvent(QKeyEvent* event) { HandleKeyUp(event); }

bool TrazIvorizWin::HandleKeyDown(QKeyEvent* event) {
  if (detached_) return false;
  int virtualKey = VirtualKeyOf(*event);
  // Auto-repeats stay out of the key state; only the first press of a held key marks it down.
  if (!event->isAutoRepeat()) NoteKeyDown(virtualKey);
  State(engine_).lastGlobalKeyCode = virtualKey;
  WindowTable& windows = Windows(engine_);
  if (event->key() == Qt::Key_Escape && windows.at(index_).escapeClose) {
    CloseByUser();
    // Closing may detach this form; handling then stops before the slot is touched again.
    if (detached_) return false;
  }
  WindowSlot& slot = windows.at(index_);
  // A repeat of the held key skips keyboard:down but still raises keyboard:press: holding A gives
  // one down, then a press per repeat; pressing B meanwhile raises a fresh down.
  if (!(keyDown_ && virtualKey == slot.lastKeyCode)) {
    slot.lastKeyCode = virtualKey;
    slot.lastKeyChar = 0;
    if (!Raise("keyboard:down")) return false;
    keyDown_ = true;
  }
  QByteArray text = event->text().toLatin1();
  if (!text.isEmpty()) {
    // Keys producing no text raise no keyboard:press.
    windows.at(index_).lastKeyChar = static_cast<unsigned char>(text[0]);
    if (!Raise("keyboard:press")) return false;
  }
  return true;
}

bool TrazIvorizWin::HandleKeyUp(QKeyEvent* event) {
  if (detached_) return false;
  // Auto-repeat releases are ignored so keyDown_ stays true and the repeat rule in HandleKeyDown
  // keeps holding.
  if (event->isAutoRepeat()) return true;
  NoteKeyUp(VirtualKeyOf(*event));
  State(engine_).lastGlobalKeyCode = VirtualKeyOf(*event);
  keyDown_ = false;
  Windows(engine_).at(index_).lastKeyChar = 0;
  return Raise("keyboard:up");
}

}  // namespace host
