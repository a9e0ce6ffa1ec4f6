// The inner loops of the copies, written so that the compiler can vectorise
// them (this file is built with full optimisation).
#include "gfx/image/EffectsCommon.h"

namespace gfx::effects {

void BlendBytes(const uint8_t* __restrict source, uint8_t* __restrict target, size_t count, int32_t percent) {
  if (percent >= 0 && percent <= 128) {
    // |difference × percent| <= 255 × 128 fits 16 bits: twice the lanes of the
    // 32-bit loop, and the division by 100 becomes a multiply-high.
    const int16_t strength = static_cast<int16_t>(percent);
    for (size_t i = 0; i < count; ++i) {
      const int16_t difference = static_cast<int16_t>(static_cast<int16_t>(source[i]) - static_cast<int16_t>(target[i]));
      const int16_t product = static_cast<int16_t>(difference * strength);
      target[i] = static_cast<uint8_t>(target[i] + static_cast<int16_t>(product / 100));
    }
    return;
  }
  for (size_t i = 0; i < count; ++i) {
    const int32_t difference = static_cast<int32_t>(source[i]) - static_cast<int32_t>(target[i]);
    target[i] = static_cast<uint8_t>(target[i] + difference * percent / 100);
  }
}

void BlendBytesByChannel(const uint8_t* __restrict source, uint8_t* __restrict target, size_t count,
                         const int16_t* __restrict strengths) {
  for (size_t i = 0; i < count; ++i) {
    const int16_t difference = static_cast<int16_t>(static_cast<int16_t>(source[i]) - static_cast<int16_t>(target[i]));
    const int16_t product = static_cast<int16_t>(difference * strengths[i]);
    target[i] = static_cast<uint8_t>(target[i] + static_cast<int16_t>(product / 100));
  }
}

void Gather24(const uint8_t* __restrict sourceRow, const int32_t* source, size_t count, uint8_t* __restrict out) {
  for (size_t k = 0; k < count; ++k, out += 3) {
    const uint8_t* pixel = sourceRow + 3 * static_cast<size_t>(source[k]);
    out[0] = pixel[0], out[1] = pixel[1], out[2] = pixel[2];
  }
}

void Scatter32(const uint8_t* sourceRow, const int32_t* source, const int32_t* target, size_t count,
               uint8_t* targetRow) {
  for (size_t k = 0; k < count; ++k)
    Store32(targetRow + 4 * static_cast<size_t>(target[k]), Load32(sourceRow + 4 * static_cast<size_t>(source[k])));
}

}  // namespace gfx::effects
