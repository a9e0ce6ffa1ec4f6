// The application-wide filter: every input and window event any window of the
// engine receives passes here before the window itself sees it. It raises the
// "global" mouse and keyboard events, keeps the last global key, raises
// "window:moved", and then offers the event to the hooks of the menus, the code
// editor controls and the browser, any of which may keep the event from its window.
#pragma once
#include <QObject>
#include <functional>
#include <memory>

#include "lang/Engine.h"

class QEvent;

namespace host {

// A hook sees the receiver and the event after the filter's own events were raised;
// returning true marks the event handled: its receiver does not get it.
using FilterHook = std::function<bool(QObject* receiver, QEvent* event)>;

struct FilterHooks {
  // Menu commands: the menus set this to note the last menu item and raise
  // "menu:click" (with the window-name suffix) for a command of a script window.
  FilterHook menuCommand;
  // Key routing of the code editor controls: a key event whose receiver is one of
  // them is turned into the editor's own commands (Tab, Shift+Tab, the extended
  // arrows) and marked handled, so the form never sees it.
  FilterHook editorKeys;
  // The browser control's filter (accelerators, keys of a page), last in line.
  FilterHook browser;
};

struct ApplicationFilterState : lang::SubsystemState {
  FilterHooks hooks;
  std::unique_ptr<QObject> filter;  // installed on the application while it exists
  ~ApplicationFilterState() override;
};

inline FilterHooks& Hooks(lang::Engine& engine) { return engine.State<ApplicationFilterState>().hooks; }

// Installs the filter on the application (once; window 0's creation calls it).
void InstallApplicationFilter(lang::Engine& engine);

}  // namespace host
