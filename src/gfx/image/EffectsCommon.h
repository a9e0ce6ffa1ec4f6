// Shared pieces of the transforms: 32-bit arithmetic that wraps instead of
// overflowing, loop steps, 16-bit counters, the sampling plan of a copy, and the
// blend tables that replace a division per byte.
#pragma once
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "gfx/image/ImageEffects.h"

namespace gfx::effects {

// Row and column counters are 16-bit: a loop ends before its counter would pass 65535.
constexpr int64_t kCounterEnd = 65536;

// The value of x in 32-bit two's complement arithmetic.
inline int32_t Wrap32(int64_t x) { return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(x))); }
// 32-bit division toward zero; 0 for a divisor of 0.
inline int32_t Div32(int32_t a, int32_t b) {
  if (b == 0) return 0;
  if (b == -1) return Wrap32(-static_cast<int64_t>(a));
  return a / b;
}
// x * y / d in 32-bit arithmetic (the product wraps before the division).
inline int32_t MulDiv32(int64_t x, int64_t y, int32_t d) { return Div32(Wrap32(x * y), d); }

// A loop step used as a 16-bit unsigned value; 0 becomes 1 so that no loop runs for ever.
inline int64_t StepOf(int64_t value) {
  const int64_t step = static_cast<uint16_t>(static_cast<uint64_t>(value));
  return step == 0 ? 1 : step;
}

inline uint32_t Load32(const uint8_t* p) {
  uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}
inline void Store32(uint8_t* p, uint32_t v) { std::memcpy(p, &v, 4); }

// The processed destination columns of a copy and the source column each
// samples before the deform offset: c = 0, step, 2·step, ... while c < dw,
// without the columns where sx + c or dx + c is negative when `columnTest` is on.
struct ColumnPlan {
  std::vector<int32_t> column;  // c
  std::vector<int32_t> target;  // dx + c
  std::vector<int32_t> source;  // sx + c × sw / dw
};
ColumnPlan PlanColumns(const Rect& from, const Rect& to, int64_t step, bool columnTest);

// The columns of a plan that read inside a source row of `sourceWidth` pixels
// and write inside a target row of `targetWidth` pixels, for copies without
// deform: the inner loops then need no tests.
struct PixelPlan {
  std::vector<int32_t> source;    // source pixel index
  std::vector<int32_t> target;    // target pixel index
  bool targetContiguous = false;  // target indices run t, t + 1, t + 2, ...
  bool sourceContiguous = false;  // source indices likewise
};
PixelPlan KeepInside(const ColumnPlan& plan, int sourceWidth, int targetWidth);

// Row kernels (EffectsKernels.cpp, compiled for speed):
// target[i] += (source[i] - target[i]) × percent / 100 for `count` bytes; the
// product must fit 32 bits (|percent| <= kMaxKernelPercent).
constexpr int32_t kMaxKernelPercent = 8000000;
void BlendBytes(const uint8_t* source, uint8_t* target, size_t count, int32_t percent);
// The same with a strength per byte (0..kMaxChannelPercent each), for channels
// of different strengths: strengths repeats blue, green, red.
constexpr int32_t kMaxChannelPercent = 128;
void BlendBytesByChannel(const uint8_t* source, uint8_t* target, size_t count, const int16_t* strengths);
// out gets the 3-byte pixels source[0..count) of a row, in order.
void Gather24(const uint8_t* sourceRow, const int32_t* source, size_t count, uint8_t* out);
// 32-bit pixel target[k] of targetRow becomes pixel source[k] of sourceRow.
void Scatter32(const uint8_t* sourceRow, const int32_t* source, const int32_t* target, size_t count,
               uint8_t* targetRow);

// The source row sampled by destination row r, or -1 when r is skipped (sy + r or
// dy + r negative, when `rowTest` is on) or it lies outside the source.
int32_t SourceRow(const Rect& from, const Rect& to, int32_t r, int sourceHeight);

// new = old + (source - old) × percent / 100 in 32-bit arithmetic, stored in 8
// bits, for every difference source - old in -255..255.
struct BlendTable {
  explicit BlendTable(int32_t percent);
  uint8_t Blend(uint8_t old, uint8_t source) const {
    return static_cast<uint8_t>(old + delta[source - old + 255]);
  }
  int32_t delta[511];
};

inline int32_t ClampIndex(int64_t value, int32_t size) {
  return static_cast<int32_t>(std::clamp<int64_t>(value, 0, size - 1));
}

}  // namespace gfx::effects
