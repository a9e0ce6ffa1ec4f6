// The engine's side of the message bus: the handles of the script windows, the
// windows every engine publishes, window messages from other engines (or this one)
// handled in the script windows, and the process-wide receive state of texts and
// numbers that arrive that way.
//
// Invariant of the receive state: `sender` is 0 exactly when no text transfer is
// under way; `text` never holds more than kMaxReceivedText characters and never a
// byte 0.
#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "lang/Engine.h"
#include "platform/MessageBus.h"

class QObject;

namespace host {

class TrazIvorizWin;

// Window messages with a meaning in every script window.
inline constexpr uint32_t kCloseMessage = 0x0010;         // close the window
inline constexpr uint32_t kTextTransferMessage = 0x8001;  // one step of a text transfer
inline constexpr uint32_t kEndTaskMessage = 0x8004;       // the engine ends
inline constexpr uint32_t kNumbersMessage = 0x8005;       // four 16-bit numbers

inline constexpr uint32_t kTransferStart = 65000;
inline constexpr uint32_t kTransferFinish = 66000;
inline constexpr size_t kMaxReceivedText = 65000;

// A sent message or a question waits this long for the receiver.
inline constexpr int kSendTimeoutMs = 5000;

// What one engine may ask another about one of its windows (the question's
// message word); the answer's value and text are given beside each.
enum class WindowQuestion : uint32_t {
  kExists = 1,    // 1 when the window exists
  kTitle,         // text: the title
  kVisible,       // 1 when shown
  kIconic,        // 1 when minimised
  kEnabled,       // 1 when it takes input
  kPos,           // text: left^^top^^width^^height on the screen
  kModule,        // text: the engine's executable
  kActivate,      // brings it to the top; 1
  kOpenIcon,      // restores it when minimised; 1
  kWindowAt,      // (any window of the engine) the handle of its window at x = wParam, y = lParam, or 0
  kClassName,     // text: the window's class name
};

struct ExternState : lang::SubsystemState {
  ~ExternState() override;
  std::array<uint16_t, 4> numbers{};  // the four numbers of the last numbers message
  std::string text;                   // the text being received or last received
  uint32_t sender = 0;                // whose transfer is under way, 0 when none
  uint32_t remoteHandle = 0;          // the sender of the last finished (or cut-off) transfer
  std::unique_ptr<platform::MessageBus> bus;
  bool busTried = false;
  QObject* watcher = nullptr;         // republishes the window list when a window changes
};

inline ExternState& Extern(lang::Engine& engine) { return engine.State<ExternState>(); }

// The bus of this engine, opened on first use; nothing when no private runtime
// folder can be had (the engine then reaches only its own windows).
platform::MessageBus* Bus(lang::Engine& engine);

// The handle of the window in slot `index` (whether the slot is in use or not).
uint32_t WindowHandle(int index);
// The slot of one of this engine's windows, or -1 when the handle names none.
int LocalWindowIndex(lang::Engine& engine, uint32_t handle);

// Joins a new script window to the bus: publishes it and keeps the published list
// in step with its title. Called by CreateScriptWindow.
void ConnectToBus(lang::Engine& engine, TrazIvorizWin& form);
// Publishes the top-level script windows of this engine now.
void PublishWindows(lang::Engine& engine);
// The windows every live engine published, this engine's first.
std::vector<platform::BusWindow> EngineWindows(lang::Engine& engine);

// Posts a window message to an engine window (of any engine, this one too): it is
// handled later, in posting order, on the receiver's GUI thread. False when no
// engine owns the handle or it cannot take more messages.
bool PostWindowMessage(lang::Engine& engine, uint32_t handle, uint32_t message, uint32_t wParam, uint32_t lParam);
// Sends a window message and waits for it to be handled (at most kSendTimeoutMs);
// nothing when no live engine owns the handle or it did not answer in time.
std::optional<uint32_t> SendWindowMessage(lang::Engine& engine, uint32_t handle, uint32_t message, uint32_t wParam,
                                          uint32_t lParam);
// Asks the engine owning `handle` about that window.
std::optional<platform::BusAnswer> AskWindow(lang::Engine& engine, uint32_t handle, WindowQuestion question,
                                             uint32_t wParam = 0, uint32_t lParam = 0);

// Handles a window message addressed to window `index` of this engine, as the
// window's own message handling does; returns the message's result.
uint32_t HandleWindowMessage(lang::Engine& engine, int index, uint32_t message, uint32_t wParam, uint32_t lParam);

}  // namespace host
