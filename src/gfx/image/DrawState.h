// The process-wide state behind the draw command: the memory images, the effect
// and deform parameters the transforms read, and the place of the last
// difference found by an image comparison. The engine owns one; a test makes a
// fresh one.
#pragma once
#include <cstdint>

#include "gfx/image/ImageEffects.h"
#include "gfx/image/ImageTable.h"

namespace gfx {

struct DrawState {
  ImageTable images;
  EffectParameters effects;
  DeformParameters deform;
  // Written by every comparison ("isegual"), read by "isequal" "x" and "y".
  int32_t lastDifferenceColumn = 0;
  int32_t lastDifferenceRow = 0;

  void RememberComparison(const Comparison& result) {
    lastDifferenceColumn = result.column;
    lastDifferenceRow = result.row;
  }
};

}  // namespace gfx
