// A window's state and behaviour: minimized or maximized, repainting, its timer,
// its window name (group), enabled, focus, visibility, the dragging and closing
// flags, and closing it.
#include "gfx/WindowOperations.h"
#include "host/Shutdown.h"
#include "lang/Evaluator.h"
#include "lang/Interpreter.h"

namespace gfx {

using lang::Engine;
using lang::Result;

void ApplyMovable(host::WindowSlot& slot, const std::string& mode) {
  struct Mode {
    std::string_view word;
    bool movable;
    int axis;
  };
  static constexpr Mode kModes[] = {
      {"1", true, 0},      // both axes
      {"", true, 0},       // both axes
      {"xonly", true, 1},  // horizontal only
      {"yonly", true, 2},  // vertical only
  };
  slot.movable = false;
  slot.dragAxis = 0;
  for (const Mode& row : kModes) {
    if (row.word != mode) continue;
    slot.movable = row.movable;
    slot.dragAxis = row.axis;
  }
}

namespace {

constexpr Qt::WindowStates kStates[] = {Qt::WindowNoState, Qt::WindowMinimized, Qt::WindowMaximized};

// 0 normal, 1 minimized, 2 maximized; other numbers change nothing.
Result StateOp(Engine& e) {
  QWidget& form = AddressedForm(e);
  if (!Given(e, 1)) return lang::IntegerText(form.isMinimized() ? 1 : form.isMaximized() ? 2 : 0);
  int state = lang::IntParam(e, 1, 0);
  if (state >= 0 && state < 3) form.setWindowState(kStates[state]);
  return std::nullopt;
}

Result Repaint(Engine& e) {
  ++AddressedSlot(e).imagePaints;  // the image may have changed: a colour key is made again
  AddressedForm(e).repaint();
  return std::nullopt;
}

// The window timer ticks while it is enabled and its delay is above 0.
void SyncTimer(Engine& e) {
  WindowSettings& settings = AddressedSettings(e);
  QTimer& timer = AddressedForm(e).WindowTimer();
  if (settings.timerDelay > 0 && timer.interval() != settings.timerDelay) timer.setInterval(settings.timerDelay);
  bool ticking = settings.timerEnabled && settings.timerDelay > 0;
  if (ticking && !timer.isActive()) timer.start();
  if (!ticking) timer.stop();
}

Result TimerEnabled(Engine& e) {
  WindowSettings& settings = AddressedSettings(e);
  if (!Given(e, 1)) return lang::FlagText(settings.timerEnabled);
  settings.timerEnabled = lang::FlagParam(e, 1);
  SyncTimer(e);
  return std::nullopt;
}

Result TimerDelay(Engine& e) {
  WindowSettings& settings = AddressedSettings(e);
  if (!Given(e, 1)) return lang::IntegerText(settings.timerDelay);
  settings.timerDelay = lang::IntParam(e, 1, 1000);
  SyncTimer(e);
  return std::nullopt;
}

constexpr lang::SubCommand kTimerWords[] = {{"enabled", TimerEnabled}, {"delay", TimerDelay}};

Result Timer(Engine& e) { return lang::DispatchSubCommand(e, kTimerWords, 4); }

Result GroupGet(Engine& e) {
  const std::string& name = AddressedSlot(e).name;
  if (name.empty()) return std::nullopt;
  return name;
}

Result GroupSet(Engine& e) {
  AddressedSlot(e).name = Param(e, 1);
  return std::nullopt;
}

constexpr lang::SubCommand kGroupWords[] = {{"get", GroupGet}, {"set", GroupSet}};

Result Group(Engine& e) { return lang::DispatchSubCommand(e, kGroupWords, 4); }

Result Enabled(Engine& e) {
  QWidget& form = AddressedForm(e);
  if (!Given(e, 1)) return lang::FlagText(form.isEnabled());
  form.setEnabled(lang::FlagParam(e, 1));
  return std::nullopt;
}

Result SetFocus(Engine& e) {
  QWidget& form = AddressedForm(e);
  form.activateWindow();
  form.setFocus(Qt::OtherFocusReason);
  return std::nullopt;
}

// A window placed inside another counts as visible when it is shown there, even
// while the window it is in is hidden.
Result Visible(Engine& e) {
  QWidget& form = AddressedForm(e);
  if (!Given(e, 1))
    return lang::FlagText(form.isWindow() ? form.isVisible() : form.isVisibleTo(form.parentWidget()));
  if (Param(e, 1)[0] == '0') {
    form.hide();
  } else {
    form.show();
  }
  return std::nullopt;
}

Result CanGoOut(Engine& e) {
  AddressedSlot(e).canGoOut = lang::FlagParam(e, 1);
  return std::nullopt;
}

Result AutoClose(Engine& e) {
  AddressedSlot(e).escapeClose = lang::FlagParam(e, 1);
  AddressedSlot(e).rightClickClose = lang::FlagParam(e, 2);
  return std::nullopt;
}

Result Movable(Engine& e) {
  ApplyMovable(AddressedSlot(e), Param(e, 1));
  return std::nullopt;
}

// Window 0 is never closed this way; it lives as long as the engine.
Result Close(Engine& e) {
  int index = Addressed(e);
  if (index == 0) {
    lang::ReportScriptError(e, host::kInvalidWindowMessage);
    return std::nullopt;
  }
  if (!host::Windows(e).Exists(index)) return lang::FlagText(false);
  host::UnloadWindow(e, index);
  return lang::FlagText(true);
}

constexpr lang::SubCommand kStateOperations[] = {
    {"state", StateOp},        // 0 normal, 1 minimized, 2 maximized
    {"repaint", Repaint},      // paint the window image now
    {"timer", Timer},          // "enabled" and "delay" of the window timer
    {"group", Group},          // "get" and "set" the window name
    {"enabled", Enabled},      // accepts input
    {"setfocus", SetFocus},    // keyboard focus
    {"visible", Visible},      // shown or hidden
    {"cangoout", CanGoOut},    // may be dragged off the screen
    {"autoclose", AutoClose},  // Escape and right-click closing
    {"movable", Movable},      // dragging and its axes
    {"close", Close},          // unload the window
};

}  // namespace

std::span<const lang::SubCommand> StateOperations() { return kStateOperations; }

}  // namespace gfx
