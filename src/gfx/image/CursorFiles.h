// Pointer files: static pointers (.cur, an icon directory of type 2 whose entries
// carry the hot spot) and animated pointers (.ani, a RIFF "ACON" form: an "anih"
// header, optional "rate" and "seq " tables and a "LIST" "fram" of pointer
// pictures, each a .cur or .ico file).
//
// The readers take their input as hostile: every chunk and entry is checked
// against the bytes present, frames and steps are bounded, and the pictures go
// through the icon reader with its limits.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "gfx/image/IconCodec.h"

namespace gfx {

struct CursorFrame {
  IconPicture picture;
  int hotX = 0;
  int hotY = 0;
};

struct PointerAnimation {
  std::vector<CursorFrame> frames;
  // The frames in showing order with each step's time in 1/60 s (at least 1).
  std::vector<uint32_t> sequence;
  std::vector<uint32_t> rates;
};

inline constexpr size_t kMaxPointerFile = size_t{16} << 20;
inline constexpr size_t kMaxPointerFrames = 256;
inline constexpr size_t kMaxPointerSteps = 4096;

// A static pointer: the first picture of the file with its hot spot (an icon file
// gives its picture with the hot spot at its centre).
bool ReadCursor(std::string_view bytes, CursorFrame& cursor, std::string& error);
// An animated pointer; on success at least one frame and one step.
bool ReadAnimatedCursor(std::string_view bytes, PointerAnimation& animation, std::string& error);
// Either kind, told apart by the first bytes; a static pointer becomes one frame
// shown for good.
bool ReadPointer(std::string_view bytes, PointerAnimation& animation, std::string& error);
bool ReadPointerFile(const std::string& path, PointerAnimation& animation, std::string& error);

}  // namespace gfx
