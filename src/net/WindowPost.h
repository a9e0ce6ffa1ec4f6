// Posting a window message to a script window by its handle, the one way the
// network commands reach windows (the ftp progress message). Until messages travel
// between engines, only this engine's own windows receive them.
#pragma once
#include <QEvent>
#include <cstdint>

#include "lang/Engine.h"

namespace net {

// A window message as its receiver's message handling gets it.
class WindowMessageEvent : public QEvent {
 public:
  static QEvent::Type Kind();
  WindowMessageEvent(uint32_t number, uint64_t first, int64_t second)
      : QEvent(Kind()), message(number), wParam(first), lParam(second) {}
  const uint32_t message;
  const uint64_t wParam;
  const int64_t lParam;
};

// Posts the message to the script window whose native handle is `handle`; false
// when no window of this engine has it. The message is handled later, in order,
// on the loop's thread.
bool PostWindowMessage(lang::Engine& engine, uint64_t handle, uint32_t message, uint64_t wParam, int64_t lParam);

}  // namespace net
