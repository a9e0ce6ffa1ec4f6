// Fuzz target: arbitrary bytes as the head of a plugin library file, checked
// against file sizes around the input's own. The check must read nothing outside
// the head, and accept a head only when every segment it names lies inside the file.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "platform/PluginLoader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::span<const uint8_t> head(data, size);
  for (uint64_t fileSize : {uint64_t{size}, uint64_t{size} * 2, uint64_t{0}, UINT64_MAX}) {
    std::string reason = platform::CheckLibraryHead(head, fileSize);
    // A head that is accepted holds at least an ELF header.
    if (reason.empty() && size < 52) std::abort();
  }
  return 0;
}
