// The idle processing (see IdleLoop.h).
#include "host/IdleLoop.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QThread>

#include "host/HostState.h"
#include "host/TrazIvorizWin.h"
#include "host/WindowTable.h"
#include "lang/Interpreter.h"

namespace host {

IdleLoop::IdleLoop(lang::Engine& engine) : engine_(engine) {
  wake_.setSingleShot(true);
  wake_.setInterval(0);
  due_.setSingleShot(true);
  // Waking the loop is all the timers do: the pass runs before the loop blocks again.
  QObject::connect(&wake_, &QTimer::timeout, [] {});
  QObject::connect(&due_, &QTimer::timeout, [] {});
}

IdleLoop::~IdleLoop() { QObject::disconnect(connection_); }

void IdleLoop::Install() {
  QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance(QCoreApplication::instance()->thread());
  connection_ = QObject::connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, [this] {
    // Only the engine's own loop idles; modal loops (message boxes) do not.
    if (QThread::currentThread()->loopLevel() <= 1) MyIdleHandler();
  });
}

void IdleLoop::FollowPositions() {
  WindowTable& windows = Windows(engine_);
  for (int index = 0; index < windows.countBound; ++index) {
    if (!windows.Exists(index)) continue;
    WindowSlot& slot = windows.at(index);
    if (!slot.positionFollow) continue;
    if (index == windows.skipOnce) {
      windows.skipOnce = -1;
      continue;
    }
    QPoint target(static_cast<int>(slot.positionX) / 100, static_cast<int>(slot.positionY) / 100);
    if (slot.form->pos() != target) slot.form->move(target);
  }
}

void IdleLoop::MyIdleHandler() {
  if (inPass_ || engine_.state.terminating) return;
  inPass_ = true;
  ++passes_;
  FollowPositions();
  lang::ProcessEventQueue(engine_);
  inPass_ = false;
  Rearm();
}

void IdleLoop::Rearm() {
  if (engine_.state.terminating) return;
  if (State(engine_).booster) {
    wake_.start();
    return;
  }
  if (engine_.state.currentLine != -1) return;  // busy: the loop passes again when it ends
  int64_t wait = lang::MillisecondsUntilNextDue(engine_);
  if (wait < 0) return;
  if (wait == 0) {
    wake_.start();
    return;
  }
  int milliseconds = wait > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<int>(wait);
  if (!due_.isActive() || due_.remainingTime() > milliseconds) due_.start(milliseconds);
}

}  // namespace host
