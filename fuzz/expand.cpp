// Fuzz target: arbitrary bytes as a compressed stream. The expander must stop on
// its own, produce no more than the input can code (a symbol of at least one bit
// gives at most 15 bytes, and only a few bytes of padding are read past the end),
// and what it accepts must survive a round trip through the compressor.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "package/Compressor.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string stream(reinterpret_cast<const char*>(data), size);
  std::string output;
  const bool ok = package::ExpandBuffer(stream, output);
  if (output.size() > (size + 32) * 8 * 15) std::abort();
  if (ok) {
    std::string again, back;
    if (!package::CompressBuffer(output, again) || !package::ExpandBuffer(again, back) || back != output) std::abort();
  }
  return 0;
}
