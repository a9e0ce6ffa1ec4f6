// The animation engine of the script windows: every window's `AnimEngine` timer
// (20 ms) is one entry here, and one Qt timer serves all the windows whose timer is
// on. It runs only while at least one is on, so windows at rest cost nothing. A
// window whose timer is on but whose sensibility is 0 or below does nothing on its
// ticks; it is parked (its timer counts as on, but nothing ticks for it) until the
// sensibility is set again.
// A tick changes only the stored position of a window; the idle processing moves
// the window there. The arithmetic of a tick lives in gfx/image/AnimMotion.h.
#pragma once
#include <QObject>
#include <QPoint>
#include <QTimer>
#include <array>

#include "host/WindowTable.h"
#include "lang/Engine.h"

namespace host {
class TrazIvorizWin;
}

namespace gfx {

class AnimEngine : public QObject {
 public:
  static constexpr int kIntervalMs = 20;
  explicit AnimEngine(lang::Engine& engine);

  // The engine's animation engine, made on first use.
  static AnimEngine& Of(lang::Engine& engine);

  // Turns the timer of window `index` on or off. A timer belongs to the window's
  // form: a new window in the slot starts with its timer off.
  void Start(int index);
  void Stop(int index);
  // Whether the window's timer is on (parked or ticking).
  bool Enabled(int index) const;
  // The sensibility of the window changed: a parked window ticks again.
  void SensibilityChanged(int index);
  // Whether the shared timer runs (some window's timer is on).
  bool active() const { return timer_.isActive(); }

  // One tick of every window whose timer is on, and of one window.
  void Tick();
  void TickWindow(int index);

  // The throw at the release of a dragged window (previous: the cursor two samples
  // before the release; current: the cursor at the release).
  void Throw(int index, QPoint previous, QPoint current);

  // The window is being unloaded: its timer goes with its form.
  void Forget(int index);

 private:
  lang::Engine& engine_;
  QTimer timer_;
  std::array<host::TrazIvorizWin*, host::WindowTable::kSlots> enabled_{};  // form whose timer ticks
  std::array<host::TrazIvorizWin*, host::WindowTable::kSlots> parked_{};   // form waiting for a sensibility
  std::array<bool, host::WindowTable::kSlots> running_{};                  // a tick of the window is at work
};

// Connects the animation to the window table: the throw step of a released drag,
// and the timers of unloaded windows.
void InstallAnimation(lang::Engine& engine);

// Installs the animation and opens the "anim" keyword (cmd_anim.cpp).
void OpenAnim(lang::Engine& engine);

}  // namespace gfx
