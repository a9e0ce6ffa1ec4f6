// The engine's pseudo-random generator: multiplicative congruential, multiplier
// 22695477, increment 1, on a 64-bit state, returning 31-bit values.
#pragma once
#include <cstdint>

namespace lang {

class Random {
 public:
  void Seed(uint64_t seed) { state_ = seed; }
  uint32_t Next() {
    state_ = state_ * 22695477ULL + 1ULL;
    return static_cast<uint32_t>((state_ >> 16) & 0x7FFFFFFFULL);
  }

 private:
  uint64_t state_ = 1;
};

}  // namespace lang
