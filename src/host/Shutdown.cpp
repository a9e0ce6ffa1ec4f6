// The orderly stop (see Shutdown.h).
#include "host/Shutdown.h"

#include <QApplication>
#include <QCursor>
#include <QMetaObject>
#include <algorithm>
#include <vector>

#include "host/HostState.h"
#include "host/TrazIvorizWin.h"
#include "host/WindowTable.h"
#include "lang/Interpreter.h"

namespace host {

namespace {

struct StopHooks : lang::SubsystemState {
  std::vector<StopHook> hooks;
};

}  // namespace

void AddStopHook(lang::Engine& engine, StopHook hook) {
  std::vector<StopHook>& hooks = engine.State<StopHooks>().hooks;
  if (std::find(hooks.begin(), hooks.end(), hook) == hooks.end()) hooks.push_back(hook);
}

void UnloadWindow(lang::Engine& engine, int index) {
  WindowTable& windows = Windows(engine);
  if (!windows.Exists(index) || windows.at(index).unloading) return;
  TrazIvorizWin* form = windows.at(index).form;
  windows.at(index).unloading = true;
  // A handler of "unload" may do anything but unload this window again.
  if (index > 0) lang::FireEvent(engine, "unload", true, index, true);
  if (!windows.Exists(index) || windows.at(index).form != form) return;
  // Windows placed inside this one go first, each with its own "unload".
  for (int child = 0; child < windows.countBound; ++child)
    if (child != index && windows.Exists(child) && windows.at(child).parentIndex == index &&
        windows.at(child).form->parentWidget() == form)
      UnloadWindow(engine, child);
  form->hide();
  for (auto& listener : windows.unloadListeners) listener(engine, index);
  WindowSlot& slot = windows.at(index);
  slot.image = gfx::Image();
  slot.name.clear();
  form->clearMask();
  form->WindowTimer().stop();
  // Closing the form: "window:close", raised with the slot already free so that a
  // handler run at once sees the window gone. The form goes even when the
  // cancel-close flag is set: nothing could reach it any more.
  slot.form = nullptr;
  form->Raise("window:close");
  // The stored position and the animation state stay with the slot for the next
  // window made in it.
  WindowSlot fresh;
  fresh.positionX = slot.positionX;
  fresh.positionY = slot.positionY;
  fresh.animation = slot.animation;
  slot = fresh;
  form->Detach();
  form->deleteLater();
}

void ShutdownEngine(lang::Engine& engine, bool runEvents) {
  HostState& host = State(engine);
  if (engine.state.terminating) return;
  host.cancelClose = false;
  if (runEvents) {
    lang::FireEvent(engine, "unload", true, 0, true);
    lang::FireEvent(engine, "terminate", true, 0, true);
    if (host.cancelClose) return;
  }
  host.shutdownDone = true;
  engine.state.terminating = true;

  for (StopHook hook : engine.State<StopHooks>().hooks) hook(engine);
  if (QGuiApplication::overrideCursor()) QGuiApplication::restoreOverrideCursor();
  for (int index = 1; index < WindowTable::kSlots; ++index) UnloadWindow(engine, index);
  UnloadWindow(engine, 0);
  // Queued so that a stop requested before the loop runs still ends it.
  if (QCoreApplication::instance())
    QMetaObject::invokeMethod(QCoreApplication::instance(), &QCoreApplication::quit, Qt::QueuedConnection);
}

}  // namespace host
