// The pointer poll of the script windows (one 5 ms timer serving every window):
// global clicks, mouse enter and exit, and the "load" event of window 0. It runs
// only while there is something to watch: a mouse button down, a global click to
// finish, "load" still to raise, or a window whose mouse-inside flag disagrees with
// where the cursor is. Any pointer movement over the engine's windows (enter,
// leave, move, press, seen by an application-wide event filter) starts it again, so
// an engine at rest costs nothing, also with the cursor resting on a window.
#pragma once
#include <QObject>
#include <QTimer>

#include "lang/Engine.h"

namespace host {

class QelTimer : public QObject {
 public:
  static constexpr int kIntervalMs = 5;
  explicit QelTimer(lang::Engine& engine);
  ~QelTimer() override;

  // Starts polling unless it runs already.
  void Ensure();
  // One poll of every window; stops the timer when nothing is left to watch.
  void Tick();
  bool active() const { return timer_.isActive(); }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  bool NeedsPolling() const;
  lang::Engine& engine_;
  QTimer timer_;
};

}  // namespace host
