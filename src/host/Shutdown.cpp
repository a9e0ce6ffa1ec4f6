// The orderly stop (see Shutdown.h).
#include "host/Shutdown.h"

#include <QApplication>
#include <QCursor>
#include <QMetaObject>

#include "host/HostState.h"
#include "host/TrazIvorizWin.h"
#include "host/WindowTable.h"
#include "lang/Interpreter.h"

namespace host {

void UnloadWindow(lang::Engine& engine, int index) {
  WindowTable& windows = Windows(engine);
  if (!windows.Exists(index)) return;
  for (auto& listener : windows.unloadListeners) listener(engine, index);
  WindowSlot& slot = windows.at(index);
  TrazIvorizWin* form = slot.form;
  slot = WindowSlot{};
  form->Detach();
  form->hide();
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

  if (QGuiApplication::overrideCursor()) QGuiApplication::restoreOverrideCursor();
  for (int index = 1; index < WindowTable::kSlots; ++index) UnloadWindow(engine, index);
  UnloadWindow(engine, 0);
  // Queued so that a stop requested before the loop runs still ends it.
  if (QCoreApplication::instance())
    QMetaObject::invokeMethod(QCoreApplication::instance(), &QCoreApplication::quit, Qt::QueuedConnection);
}

}  // namespace host
