// Posting window messages to this engine's script windows (see WindowPost.h).
#include "net/WindowPost.h"

#include <QCoreApplication>

#include "host/TrazIvorizWin.h"
#include "host/WindowTable.h"

namespace net {

QEvent::Type WindowMessageEvent::Kind() {
  static const QEvent::Type kind = static_cast<QEvent::Type>(QEvent::registerEventType());
  return kind;
}

bool PostWindowMessage(lang::Engine& engine, uint64_t handle, uint32_t message, uint64_t wParam, int64_t lParam) {
  if (handle == 0) return false;
  host::WindowTable& windows = host::Windows(engine);
  for (int index = 0; index < windows.countBound; ++index) {
    if (!windows.Exists(index)) continue;
    QWidget* form = windows.at(index).form;
    // A window whose handle nobody asked for has none yet, so it cannot be the target.
    if (static_cast<uint64_t>(form->internalWinId()) != handle) continue;
    QCoreApplication::postEvent(form, new WindowMessageEvent(message, wParam, lParam));
    return true;
  }
  return false;
}

}  // namespace net
