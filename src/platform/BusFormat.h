// What travels on the message bus between engines, without the transport: engine
// window handles, the frames on the wire, and the published list of an engine's
// windows. Both formats are read from other processes and treated as hostile.
//
// Wire format: every frame is seven little-endian 32-bit words (kind, serial,
// target, message, wParam, lParam, text length) followed by the text.
// Window list: per window a line "HANDLE NATIVE-ID TITLE-LENGTH", the title's bytes
// and a line break.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// Engine window handles: bit 30 set, the process id in bits 8-29 and the window
// index in bits 0-7, so a handle is unique across the user's processes, fits a
// positive 32-bit integer and never equals an X11 window id (those use bits 0-28).
inline constexpr uint32_t kEngineHandleBit = 0x40000000;

constexpr uint32_t EngineHandle(int64_t pid, int index) {
  return kEngineHandleBit | (static_cast<uint32_t>(pid & 0x3FFFFF) << 8) | static_cast<uint32_t>(index & 0xFF);
}
constexpr bool IsEngineHandle(uint32_t handle) { return (handle & 0xC0000000u) == kEngineHandleBit; }
constexpr int64_t HandleProcess(uint32_t handle) { return (handle >> 8) & 0x3FFFFF; }
constexpr int HandleIndex(uint32_t handle) { return static_cast<int>(handle & 0xFF); }

enum class BusKind : uint32_t {
  kPost = 1,    // a posted window message: no answer
  kSend = 2,    // a sent window message: answered with its result
  kQuestion = 3, // a question about a window (message = what is asked): answered with a value and a text
  kAnswer = 4,   // the answer to a sent message or a question: the value in wParam, and a text
  // Never on the wire: handed to the handler, after every message that came from
  // it, when the connection of the process wParam closed (it ended, was killed or
  // gave up on this engine).
  kSenderGone = 5,
};

struct BusMessage {
  BusKind kind = BusKind::kPost;
  uint32_t serial = 0;   // pairs an answer with its question
  uint32_t target = 0;   // the window handle addressed
  uint32_t message = 0;  // the window message, or what a question asks
  uint32_t wParam = 0;
  uint32_t lParam = 0;
  std::string text;      // answers only (at most kMaxBusText bytes)
};

struct BusAnswer {
  uint32_t value = 0;
  std::string text;
};

// One published window.
struct BusWindow {
  uint32_t handle = 0;
  uint32_t nativeId = 0;  // the display's own id of the window, 0 when it has none
  std::string title;
};

inline constexpr size_t kMaxBusText = 65536;

// Appends one frame (its text cut to kMaxBusText bytes).
void EncodeFrame(const BusMessage& message, std::string& out);
// Takes the whole frames from the front of `input` into `frames`, leaving a partial
// one; false when the bytes are not a frame (an unknown kind, a text longer than
// kMaxBusText): the connection must then be dropped.
bool DecodeFrames(std::string& input, std::vector<BusMessage>& frames);

inline constexpr size_t kMaxPublishedTitle = 4096;
std::string WindowListText(const std::vector<BusWindow>& windows);
// The windows of a list published by the engine `ownerPid`; only handles of that
// engine are believed, and reading stops at the first malformed entry.
std::vector<BusWindow> ParseWindowList(std::string_view bytes, int64_t ownerPid);

}  // namespace platform
