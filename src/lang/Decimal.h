// Decimal digits eight bytes at a time, and digit counts: the number readers and
// writers of the value paths (assignments, returns, loop counters) spend most of
// their time on these. Eight bytes are handled as one 64-bit word, first byte lowest.
#pragma once
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace lang::decimal {

static_assert(std::endian::native == std::endian::little, "digit words assume little-endian loads");

// Up to eight bytes from p, never reading at or past end; bytes past end are 0.
// Four to seven bytes come from two overlapping loads, one to three from three
// single loads (some of them the same byte).
inline uint64_t LoadUpToEight(const char* p, const char* end) {
  const size_t left = static_cast<size_t>(end - p);
  uint64_t word = 0;
  if (left >= 8) {
    std::memcpy(&word, p, 8);
    return word;
  }
  if (left >= 4) {
    uint32_t low, high;
    std::memcpy(&low, p, 4);
    std::memcpy(&high, p + left - 4, 4);
    return low | (static_cast<uint64_t>(high) << (8 * (left - 4)));
  }
  if (left == 0) return 0;
  const size_t middle = left / 2;
  return static_cast<uint64_t>(static_cast<unsigned char>(p[0])) |
         static_cast<uint64_t>(static_cast<unsigned char>(p[middle])) << (8 * middle) |
         static_cast<uint64_t>(static_cast<unsigned char>(p[left - 1])) << (8 * (left - 1));
}

// How many bytes of the word, from the lowest, are ASCII digits (0 to 8). A byte
// is a digit when its high nibble is 3 both as it is and after adding 6. Adding 6
// carries out of a byte only from 0xFA..0xFF, which is no digit and comes before
// every byte the carry disturbs.
inline unsigned LeadingDigits(uint64_t word) {
  constexpr uint64_t kHighNibbles = 0xF0F0F0F0F0F0F0F0;
  const uint64_t nibbles = (word & kHighNibbles) | (((word + 0x0606060606060606) & kHighNibbles) >> 4);
  const uint64_t misses = nibbles ^ 0x3333333333333333;
  return misses == 0 ? 8 : static_cast<unsigned>(std::countr_zero(misses)) / 8;
}

// The value of the first `count` bytes of the word (1 to 8, all digits): they are
// moved to the top so that the zero bytes below read as leading zeros, then
// combined in pairs, fours and eights.
inline uint32_t DigitsValue(uint64_t word, unsigned count) {
  word <<= 8 * (8 - count);
  word = ((word & 0x0F0F0F0F0F0F0F0F) * 2561) >> 8;                                    // 10 * first + second
  word = ((word & 0x00FF00FF00FF00FF) * 6553601) >> 16;                                // 100 * pair + pair
  return static_cast<uint32_t>(((word & 0x0000FFFF0000FFFF) * 42949672960001) >> 32);  // 10000 * four + four
}

// Reads the digits at p (advancing it past them) as number * 10 + digit in 32-bit
// unsigned arithmetic, wrapping as that does; 0 when there are none. Where eight
// bytes can be read the first eight digits come in one step; shorter runs near the
// end of a text (most operands) are cheaper byte by byte.
inline uint32_t ReadDigits(const char*& p, const char* end) {
  uint32_t number = 0;
  if (end - p >= 8) {
    uint64_t word;
    std::memcpy(&word, p, 8);
    const unsigned count = LeadingDigits(word);
    if (count == 0) return 0;
    number = DigitsValue(word, count);
    p += count;
    if (count < 8) return number;
  }
  for (unsigned digit; p != end && (digit = static_cast<unsigned char>(*p) - static_cast<unsigned>('0')) < 10; ++p)
    number = number * 10u + digit;
  return number;
}

// How many decimal digits a 32-bit magnitude has (1 for 0): log2 scaled by
// log10(2) (1233 / 4096) falls short by at most one, which one comparison mends.
inline unsigned DigitCount(uint32_t magnitude) {
  static constexpr uint32_t kPowers[] = {1, 10, 100, 1000, 10000, 100000, 1000000, 10000000, 100000000,
                                         1000000000};
  magnitude |= 1;  // 0 has one digit; no power of ten above 1 is odd, so others keep their count
  const unsigned guess = (static_cast<unsigned>(std::bit_width(magnitude)) * 1233) >> 12;
  return guess + (magnitude >= kPowers[guess]);
}

}  // namespace lang::decimal
