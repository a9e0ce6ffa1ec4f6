// The images a draw statement can address: the window images (owned by the
// window table of the desktop side, reached through WindowImageSource) and the
// 255 memory images kept here.
//
// Address rule (a text):
//   "m..."        the image of window 0 (only if window 0 has one)
//   0 .. 254      the image of that window (only if the window exists)
//   -1 .. -255    memory image n = -address in slot n - 1, made on first use
//                 (1 by 1 pixel, 24 bits, black)
//   anything else does not resolve (null)
#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>

#include "gfx/image/Image.h"

namespace gfx {

// Window images as the desktop side provides them.
class WindowImageSource {
 public:
  virtual ~WindowImageSource() = default;
  // The image of window `index` (0..254), or null when that window does not exist.
  virtual Image* WindowImage(int index) = 0;
};

// The integer value of an address text: an optional sign and decimal digits
// only; nothing for any other text or a value outside 32 bits.
std::optional<int32_t> ParseImageAddress(std::string_view text);

class ImageTable {
 public:
  static constexpr int kMemorySlots = 255;
  static constexpr int kWindowCount = 255;

  // Resolves an address by the rule above; `windows` may be null (no windows).
  Image* Resolve(std::string_view address, WindowImageSource* windows);
  // The memory image with address -1 .. -255, made when its slot is empty; null
  // for any other number.
  Image* Memory(int address);

  // "mem" "exists": slot = |address + 1|; 1 when it holds an image, 0 when empty,
  // -1 when the slot number exceeds 254.
  int Exists(int64_t address) const;
  // "mem" "create": the lowest empty slot gets a new image; its address
  // -(slot + 1), or nothing when all slots are in use.
  std::optional<int> Create();
  // "mem" "delete": slot = |address + 1|; false (nothing happens) when above 254,
  // else the slot is emptied.
  bool Delete(int64_t address);

  // The image in a slot, or null when it is empty.
  Image* Slot(int slot) { return slots_[slot].get(); }

 private:
  static std::unique_ptr<Image> NewMemoryImage();
  std::array<std::unique_ptr<Image>, kMemorySlots> slots_;
};

}  // namespace gfx
