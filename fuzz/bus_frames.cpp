// The message bus's readers of other processes' bytes: frames from a connection
// and a published window list.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/BusFormat.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string input(reinterpret_cast<const char*>(data), size);
  std::vector<platform::BusMessage> frames;
  platform::DecodeFrames(input, frames);
  for (const platform::BusMessage& frame : frames)
    if (frame.text.size() > platform::kMaxBusText) __builtin_trap();
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  for (const platform::BusWindow& window : platform::ParseWindowList(bytes, 1234))
    if (window.title.size() > platform::kMaxPublishedTitle) __builtin_trap();
  return 0;
}
