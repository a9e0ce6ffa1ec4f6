// Little-endian fields of the picture files the pixel core reads and writes
// (bitmaps, icons, pointers): 16 and 32-bit unsigned values, low byte first.
// The readers do not check bounds: the caller has made sure the field lies inside
// the bytes.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace gfx {

inline uint32_t U16(std::string_view bytes, size_t at) {
  return static_cast<uint32_t>(static_cast<uint8_t>(bytes[at])) |
         static_cast<uint32_t>(static_cast<uint8_t>(bytes[at + 1])) << 8;
}
inline uint32_t U32(std::string_view bytes, size_t at) { return U16(bytes, at) | U16(bytes, at + 2) << 16; }

inline void Put16(std::string& out, uint32_t value) {
  out.push_back(static_cast<char>(value & 0xFF));
  out.push_back(static_cast<char>(value >> 8 & 0xFF));
}
inline void Put32(std::string& out, uint32_t value) {
  Put16(out, value & 0xFFFF);
  Put16(out, value >> 16);
}

}  // namespace gfx
