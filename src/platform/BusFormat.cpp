// Frames and window lists of the message bus (see BusFormat.h).
#include "platform/BusFormat.h"

#include <algorithm>
#include <charconv>

namespace platform {

namespace {

// Turns bus messages into byte frames and back, and writes and reads the published window list.
// DecodeFrames consumes whole frames from the front of a growing buffer and leaves a partial frame
// in it for the next call. ParseWindowList reads the lines that WindowListText writes and keeps
// only entries whose handles belong to the given engine.
constexpr size_t kHeaderWords = 7;
constexpr size_t kHeaderBytes = kHeaderWords * 4;

// Puts the low byte first, so 0x01020304 is stored as 04 03 02 01.
void PutWord(char* at, uint32_t value) {
  at[0] = static_cast<char>(value);
  at[1] = static_cast<char>(value >> 8);
  at[2] = static_cast<char>(value >> 16);
  at[3] = static_cast<char>(value >> 24);
}

uint32_t GetWord(const char* at) {
  // Reading through unsigned char stops bytes of 0x80 or more from sign-extending.
  auto* b = reinterpret_cast<const unsigned char*>(at);
  return static_cast<uint32_t>(b[0]) | static_cast<uint32_t>(b[1]) << 8 | static_cast<uint32_t>(b[2]) << 16 |
         static_cast<uint32_t>(b[3]) << 24;
}

// One unsigned decimal number followed by `end`, moving `at` past both.
bool ReadNumber(std::string_view bytes, size_t& at, char end, uint64_t& value) {
  const char* first = bytes.data() + at;
  const char* last = bytes.data() + bytes.size();
  auto [next, error] = std::from_chars(first, last, value);
  // Fails when there are no digits, on overflow, when the number runs to the end, or on a wrong
  // terminator; `at` is then unchanged.
  if (error != std::errc() || next == first || next == last || *next != end) return false;
  at = static_cast<size_t>(next - bytes.data()) + 1;
  return true;
}

}  // namespace

void EncodeFrame(const BusMessage& message, std::string& out) {
  size_t length = std::min(message.text.size(), kMaxBusText);
  char header[kHeaderBytes];
  const uint32_t words[kHeaderWords] = {static_cast<uint32_t>(message.kind), message.serial, message.target,
                                        message.message, message.wParam, message.lParam,
                                        static_cast<uint32_t>(length)};
  for (size_t i = 0; i < kHeaderWords; ++i) PutWord(header + 4 * i, words[i]);
  out.append(header, kHeaderBytes);
  if (length) out.append(message.text, 0, length);
}

bool DecodeFrames(std::string& input, std::vector<BusMessage>& frames) {
  size_t at = 0;
  bool sound = true;
  while (input.size() - at >= kHeaderBytes) {
    const char* h = input.data() + at;
    uint32_t kind = GetWord(h), length = GetWord(h + 24);
    // Checked before the text is known to be complete, so a bad header is reported at once.
    if (kind < static_cast<uint32_t>(BusKind::kPost) || kind > static_cast<uint32_t>(BusKind::kAnswer) ||
        length > kMaxBusText) {
      sound = false;
      break;
    }
    // The text is incomplete, so decoding stops and the frame stays in `input` for the next call.
    if (input.size() - at - kHeaderBytes < length) break;
    BusMessage frame;
    frame.kind = static_cast<BusKind>(kind);
    frame.serial = GetWord(h + 4);
    frame.target = GetWord(h + 8);
    frame.message = GetWord(h + 12);
    frame.wParam = GetWord(h + 16);
    frame.lParam = GetWord(h + 20);
    if (length) frame.text.assign(h + kHeaderBytes, length);
    frames.push_back(std::move(frame));
    at += kHeaderBytes + length;
  }
  // Frames already decoded are removed even when a bad frame ended the loop.
  input.erase(0, at);
  return sound;
}

std::string WindowListText(const std::vector<BusWindow>& windows) {
  std::string bytes;
  for (const BusWindow& window : windows) {
    std::string_view title = std::string_view(window.title).substr(0, kMaxPublishedTitle);
    // Handle 0x40001201, native id 0 and title "ab" give "1073746433 0 2\nab\n".
    bytes += std::to_string(window.handle) + ' ' + std::to_string(window.nativeId) + ' ' +
             std::to_string(title.size()) + '\n';
    bytes += title;
    bytes += '\n';
  }
  return bytes;
}

std::vector<BusWindow> ParseWindowList(std::string_view bytes, int64_t ownerPid) {
  std::vector<BusWindow> windows;
  size_t at = 0;
  while (at < bytes.size()) {
    uint64_t handle = 0, native = 0, length = 0;
    if (!ReadNumber(bytes, at, ' ', handle) || !ReadNumber(bytes, at, ' ', native) ||
        !ReadNumber(bytes, at, '\n', length))
      break;
    // The size check makes sure the title and its line break lie within the bytes before they are
    // indexed.
    if (handle > UINT32_MAX || native > UINT32_MAX || length > kMaxPublishedTitle || bytes.size() - at < length + 1 ||
        bytes[at + length] != '\n')
      break;
    BusWindow window{static_cast<uint32_t>(handle), static_cast<uint32_t>(native),
                     std::string(bytes.substr(at, length))};
    at += length + 1;
    // Only the handle bit and the owner's low 22 process bits are compared; a foreign entry is
    // skipped, but reading goes on.
    if (IsEngineHandle(window.handle) && HandleProcess(window.handle) == (ownerPid & 0x3FFFFF))
      windows.push_back(std::move(window));
  }
  return windows;
}

}  // namespace platform
