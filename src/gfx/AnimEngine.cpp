// The animation engine (see AnimEngine.h).
#include "gfx/AnimEngine.h"

#include <QGuiApplication>
#include <QScreen>
#include <memory>

#include "gfx/image/AnimMotion.h"
#include "host/TrazIvorizWin.h"

namespace gfx {

namespace {

// Holds the engine's one AnimEngine, created lazily by Of and kept with the engine's other
// subsystem state.
struct AnimEngineState : lang::SubsystemState {
  std::unique_ptr<AnimEngine> engine;
};

// ToMotion and Store copy the four motion fields between a window slot and the Motion that the
// step functions change, so each step's result stays in the slot for the next tick.
Motion ToMotion(const host::AnimationState& state) {
  return Motion{state.direction, state.speed, state.friction, state.sensibility};
}

void Store(host::AnimationState& state, const Motion& motion) {
  state.direction = motion.direction;
  state.speed = motion.speed;
  state.friction = motion.friction;
  state.sensibility = motion.sensibility;
}

// Uses the form's own screen, then the primary screen; with no screen at all the size is 0 by 0.
QSize ScreenSize(const QWidget* form) {
  QScreen* screen = form && form->screen() ? form->screen() : QGuiApplication::primaryScreen();
  return screen ? screen->geometry().size() : QSize(0, 0);
}

// W and H: the parent window if the window is placed in one, else its screen.
MotionArea AreaOf(host::WindowTable& windows, const host::WindowSlot& slot) {
  // The area is the room left for the window's frame. For example, an 800x600 parent and a 200x100
  // frame give an area of 600 by 500.
  QSize area = windows.Exists(slot.parentIndex) ? windows.at(slot.parentIndex).form->size() : ScreenSize(slot.form);
  QSize own = slot.form->frameGeometry().size();
  return MotionArea{area.width() - own.width(), area.height() - own.height()};
}

// The events of an edge hit, specific first.
const char* EdgeEvent(Edge edge) {
  // Only the edge-specific name comes from here; TickWindow raises the general "hit:screenborder"
  // right after it.
  switch (edge) {
    case Edge::kRight: return "hit:screenborder:right";
    case Edge::kLeft: return "hit:screenborder:left";
    case Edge::kBottom: return "hit:screenborder:bottom";
    case Edge::kTop: return "hit:screenborder:top";
  }
  return "hit:screenborder";
}

}  // namespace

AnimEngine::AnimEngine(lang::Engine& engine) : engine_(engine) {
  timer_.setInterval(kIntervalMs);
  QObject::connect(&timer_, &QTimer::timeout, this, [this] { Tick(); });
}

AnimEngine& AnimEngine::Of(lang::Engine& engine) {
  // The first call creates the engine; every later call returns the same one.
  AnimEngineState& state = engine.State<AnimEngineState>();
  if (!state.engine) state.engine = std::make_unique<AnimEngine>(engine);
  return *state.engine;
}

void AnimEngine::Start(int index) {
  host::WindowTable& windows = host::Windows(engine_);
  if (!windows.Exists(index)) return;
  // The form pointer is stored rather than a flag, so a new form in the same slot no longer
  // matches in TickWindow or Enabled and starts with its timer off.
  enabled_[static_cast<size_t>(index)] = windows.at(index).form;
  parked_[static_cast<size_t>(index)] = nullptr;
  // Only the first window turned on starts the shared timer, and never while the engine is
  // terminating.
  if (!timer_.isActive() && !engine_.state.terminating) timer_.start();
}

void AnimEngine::Stop(int index) {
  enabled_[static_cast<size_t>(index)] = nullptr;
  parked_[static_cast<size_t>(index)] = nullptr;
  // The shared timer keeps running while any slot still holds a form.
  for (host::TrazIvorizWin* form : enabled_)
    if (form) return;
  timer_.stop();
}

bool AnimEngine::Enabled(int index) const {
  host::WindowTable& windows = host::Windows(engine_);
  if (!windows.Exists(index)) return false;
  host::TrazIvorizWin* form = windows.at(index).form;
  return enabled_[static_cast<size_t>(index)] == form || parked_[static_cast<size_t>(index)] == form;
}

void AnimEngine::SensibilityChanged(int index) {
  host::WindowTable& windows = host::Windows(engine_);
  // Only a window parked with its current form restarts; any other window is left as it is.
  if (windows.Exists(index) && parked_[static_cast<size_t>(index)] == windows.at(index).form) Start(index);
}

void AnimEngine::Forget(int index) {
  // Clears the running mark, so a window unloaded during its own tick's events is not left
  // blocked.
  running_[static_cast<size_t>(index)] = false;
  Stop(index);
}

void AnimEngine::Tick() {
  if (engine_.state.terminating) {
    timer_.stop();
    return;
  }
  for (int index = 0; index < host::WindowTable::kSlots; ++index)
    if (enabled_[static_cast<size_t>(index)]) TickWindow(index);
}

void AnimEngine::TickWindow(int index) {
  host::WindowTable& windows = host::Windows(engine_);
  // The timer went with its form.
  if (!windows.Exists(index) || enabled_[static_cast<size_t>(index)] != windows.at(index).form) {
    if (enabled_[static_cast<size_t>(index)]) Forget(index);
    return;
  }
  host::WindowSlot& slot = windows.at(index);
  host::TrazIvorizWin* form = slot.form;
  bool& running = running_[static_cast<size_t>(index)];
  // Stop clears parked_, so the window is parked only after Stop has run.
  if (slot.animation.sensibility <= 0) {
    // Nothing would happen on the ticks until the sensibility changes.
    Stop(index);
    parked_[static_cast<size_t>(index)] = form;
    return;
  }
  // The mark stays set while the events raised below run, so a tick that arrives meanwhile is
  // skipped; a window being dragged is also skipped.
  if (running || slot.dragState != 0) return;
  running = true;
  MotionArea area = AreaOf(windows, slot);
  Motion motion = ToMotion(slot.animation);
  bool moved = StepMotion(motion, slot.positionX, slot.positionY, area, !slot.canGoOut);
  Store(slot.animation, motion);
  // With no movement the timer goes off and "anim:end" is raised; the mark is cleared only when
  // that Raise returns true.
  if (!moved) {
    Stop(index);
    if (form->Raise("anim:end")) running = false;
    return;
  }
  // When Raise returns false, the tick ends without testing the edges and the running mark stays
  // set.
  if (!form->Raise("anim:move")) return;
  // Each edge is tested on the position as it stands then: the handlers of the
  // events raised before may have run and changed it.
  for (Edge edge : kEdgeOrder) {
    host::WindowSlot& now = windows.at(index);
    Motion current = ToMotion(now.animation);
    if (!ReflectAtEdge(edge, current, now.positionX, now.positionY, area)) continue;
    Store(now.animation, current);
    if (!form->Raise(EdgeEvent(edge)) || !form->Raise("hit:screenborder")) return;
  }
  // The mark is cleared only after the whole tick has completed.
  running = false;
}

void AnimEngine::Throw(int index, QPoint previous, QPoint current) {
  host::WindowTable& windows = host::Windows(engine_);
  if (!windows.Exists(index)) return;
  host::WindowSlot& slot = windows.at(index);
  QScreen* primary = QGuiApplication::primaryScreen();
  // The throw is measured against the primary screen, whatever the window's parent or screen.
  QSize screen = primary ? primary->geometry().size() : QSize(0, 0);
  Motion motion = ToMotion(slot.animation);
  bool started = ThrowMotion(motion, previous.x(), previous.y(), current.x(), current.y(), screen.width(),
                             screen.height(), slot.dragAxis);
  Store(slot.animation, motion);
  // "anim:start" is raised only for a real throw, and the timer starts only when that Raise
  // returns true.
  if (!started) return;
  if (slot.form->Raise("anim:start")) Start(index);
}

void InstallAnimation(lang::Engine& engine) {
  host::WindowTable& windows = host::Windows(engine);
  // Both hooks look up the engine through Of on each call, so the first throw or unload creates it
  // if needed.
  windows.throwStep = [](lang::Engine& e, int index, QPoint previous, QPoint current) {
    AnimEngine::Of(e).Throw(index, previous, current);
  };
  windows.unloadListeners.push_back([](lang::Engine& e, int index) { AnimEngine::Of(e).Forget(index); });
}

}  // namespace gfx
