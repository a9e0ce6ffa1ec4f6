// Memory images and the resolution of image addresses.
#include "gfx/image/ImageTable.h"

#include <cstdint>
#include <cstdlib>

namespace gfx {

namespace {

// Slot number |address + 1| of "mem" "exists" and "mem" "delete", saturating.
int64_t SlotOf(int64_t address) {
  // The extreme values map to INT64_MAX, which is above every slot, so address + 1 cannot
  // overflow. Examples: -1 gives slot 0, -255 gives slot 254, and 0 gives slot 1.
  if (address == INT64_MAX || address <= INT64_MIN + 1) return INT64_MAX;
  return std::llabs(address + 1);
}

}  // namespace

std::optional<int32_t> ParseImageAddress(std::string_view text) {
  size_t at = 0;
  bool negative = false;
  // A lone sign and an empty text are both rejected by the next check.
  if (at < text.size() && (text[at] == '-' || text[at] == '+')) negative = text[at++] == '-';
  if (at == text.size()) return std::nullopt;
  int64_t value = 0;
  for (; at < text.size(); ++at) {
    const char c = text[at];
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
    // Stopping at 2^31 after each digit keeps long digit strings from overflowing int64. 2^31
    // itself is allowed so that "-2147483648" still parses.
    if (value > int64_t{1} << 31) return std::nullopt;
  }
  if (negative) value = -value;
  if (value > INT32_MAX || value < INT32_MIN) return std::nullopt;
  return static_cast<int32_t>(value);
}

std::unique_ptr<Image> ImageTable::NewMemoryImage() { return std::make_unique<Image>(1, 1, 24); }

Image* ImageTable::Resolve(std::string_view address, WindowImageSource* windows) {
  // Any text starting with 'm' takes this path, whatever follows it.
  if (!address.empty() && address[0] == 'm') return windows ? windows->WindowImage(0) : nullptr;
  const std::optional<int32_t> value = ParseImageAddress(address);
  if (!value) return nullptr;
  // Every other value goes to Memory, which returns null outside -1..-255.
  if (*value >= 0 && *value < kWindowCount) return windows ? windows->WindowImage(*value) : nullptr;
  return Memory(*value);
}

Image* ImageTable::Memory(int address) {
  if (address > -1 || address < -kMemorySlots) return nullptr;
  // Address -1 uses slot 0 and -255 uses slot 254.
  std::unique_ptr<Image>& slot = slots_[static_cast<size_t>(-address - 1)];
  if (!slot) slot = NewMemoryImage();
  return slot.get();
}

int ImageTable::Exists(int64_t address) const {
  const int64_t slot = SlotOf(address);
  if (slot >= kMemorySlots) return -1;
  return slots_[static_cast<size_t>(slot)] ? 1 : 0;
}

// Example: with slots 0 and 1 in use and slot 2 empty, the new image goes to slot 2 and -3 is
// returned.
std::optional<int> ImageTable::Create() {
  for (int slot = 0; slot < kMemorySlots; ++slot) {
    if (!slots_[slot]) {
      slots_[slot] = NewMemoryImage();
      return -(slot + 1);
    }
  }
  return std::nullopt;
}

bool ImageTable::Delete(int64_t address) {
  const int64_t slot = SlotOf(address);
  if (slot >= kMemorySlots) return false;
  // Destroys the image, so pointers returned earlier by Memory or Resolve for this slot are no
  // longer valid.
  slots_[static_cast<size_t>(slot)].reset();
  return true;
}

}  // namespace gfx
