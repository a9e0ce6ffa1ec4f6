// Fuzz target: arbitrary bytes as a pointer file (.cur or .ani). The reader must
// refuse with a reason or give frames whose pictures, hot spots and steps are
// all consistent, without reading outside the input.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "gfx/image/CursorFiles.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  gfx::PointerAnimation pointer;
  std::string error;
  if (!gfx::ReadPointer(bytes, pointer, error)) {
    if (error.empty() || !pointer.frames.empty()) std::abort();
    return 0;
  }
  if (pointer.frames.empty() || pointer.frames.size() > gfx::kMaxPointerFrames) std::abort();
  if (pointer.sequence.empty() || pointer.sequence.size() != pointer.rates.size()) std::abort();
  for (const gfx::CursorFrame& frame : pointer.frames) {
    const gfx::IconPicture& picture = frame.picture;
    if (!picture.colour.ok() || picture.width() > 256 || picture.height() > 256) std::abort();
    if (picture.alpha.size() != static_cast<size_t>(picture.width()) * picture.height()) std::abort();
    if (frame.hotX < 0 || frame.hotY < 0 || frame.hotX >= picture.width() || frame.hotY >= picture.height())
      std::abort();
  }
  for (size_t step = 0; step < pointer.sequence.size(); ++step)
    if (pointer.sequence[step] >= pointer.frames.size() || pointer.rates[step] == 0) std::abort();
  return 0;
}
