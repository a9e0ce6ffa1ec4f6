// The idle processing of the message loop: moving windows to their stored
// positions and delivering one queued script event per pass. A pass runs when the
// event dispatcher of the main loop is about to block; while work is still due a
// zero-time timer wakes the loop for the next pass, and a single-shot timer wakes it
// when the earliest delayed event falls due. Otherwise the engine sleeps.
#pragma once
#include <QMetaObject>
#include <QTimer>

#include "lang/Engine.h"

namespace host {

class IdleLoop {
 public:
  explicit IdleLoop(lang::Engine& engine);
  ~IdleLoop();
  // Connects the passes to the main thread's event dispatcher.
  void Install();
  // One idle pass: position following, at most one queued event, then re-arming.
  void MyIdleHandler();
  // Passes run so far (the engine's sleep is visible in it).
  int passCount() const { return passes_; }

 private:
  void FollowPositions();
  void Rearm();

  lang::Engine& engine_;
  QTimer wake_;  // zero-time: more work is due now
  QTimer due_;   // single shot: the earliest delayed event
  QMetaObject::Connection connection_;
  bool inPass_ = false;
  int passes_ = 0;
};

}  // namespace host
