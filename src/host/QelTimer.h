// The pointer poll of the script windows (one 5 ms timer serving every window):
// global clicks, mouse enter and exit, and the "load" event of window 0. It runs
// only while there is something to watch (a button down, the cursor over an
// engine window, a window that has the cursor inside, "load" still to raise) and
// stops itself otherwise, so an engine at rest costs nothing.
#pragma once
#include <QTimer>

#include "lang/Engine.h"

namespace host {

class QelTimer {
 public:
  static constexpr int kIntervalMs = 5;
  explicit QelTimer(lang::Engine& engine);

  // Starts polling unless it runs already.
  void Ensure();
  // One poll of every window; stops the timer when nothing is left to watch.
  void Tick();
  bool active() const { return timer_.isActive(); }

 private:
  bool NeedsPolling() const;
  lang::Engine& engine_;
  QTimer timer_;
};

}  // namespace host
