// Sampling plans, deform offsets, blend tables and the effect parameter index.
#include "gfx/image/EffectsCommon.h"

namespace gfx {

// Numbers 1 to 9 select fields, and any other number, 0 and negatives included, selects cycle. A
// reference is returned so callers can read or set the parameter.
int32_t& EffectParameters::operator[](int number) {
  switch (number) {
    case 1: return mode;
    case 2: return columnStep;
    case 3: return rowStep;
    // For example, number 4 is strength[0] and 6 is strength[2]; 7 to 9 map to shift[0] to
    // shift[2] the same way.
    case 4: case 5: case 6: return strength[number - 4];
    case 7: case 8: case 9: return shift[number - 7];
    default: return cycle;
  }
}

// Each corner's pull is weighted by the product of the distances to the opposite edges and divided
// by the area, all in wrapping 32-bit arithmetic.
int32_t DeformOffset(int32_t c, int32_t r, int32_t dw, int32_t dh, const DeformParameters& deform) {
  using effects::Div32;
  using effects::Wrap32;
  // A zero area makes Div32 return 0, so every term is 0.
  const int32_t area = Wrap32(static_cast<int64_t>(dw) * dh);
  const int32_t left = Wrap32(static_cast<int64_t>(dw) - c);
  const int32_t top = Wrap32(static_cast<int64_t>(dh) - r);
  auto term = [&](int32_t across, int32_t down, int32_t pull) -> int32_t {
    // A pull of zero or below contributes nothing.
    if (pull <= 0) return 0;
    return Div32(Wrap32(static_cast<int64_t>(across) * Wrap32(static_cast<int64_t>(down) * pull)), area);
  };
  // For example, dw = dh = 10, c = r = 0 and pull[0] = 20 give 10 × (10 × 20) / 100 = 20. The
  // other terms multiply by c or r and are 0, so the offset is 20.
  const int32_t t1 = term(left, top, deform.pull[0]);
  const int32_t t2 = term(c, top, deform.pull[1]);
  const int32_t t3 = term(left, r, deform.pull[2]);
  const int32_t t4 = term(c, r, deform.pull[3]);
  // The first and third pulls add to the offset, while the second and fourth subtract.
  return Wrap32(static_cast<int64_t>(t1) - t2 - t4 + t3);
}

namespace effects {

ColumnPlan PlanColumns(const Rect& from, const Rect& to, int64_t step, bool columnTest) {
  ColumnPlan plan;
  // The 16-bit counter limit ends the loop at 65536 columns whatever the width. A width of zero or
  // less plans no columns.
  const int64_t end = std::min<int64_t>(to.width, kCounterEnd);
  for (int64_t c = 0; c < end; c += step) {
    // A skipped column still advances c, so later columns keep their positions.
    if (columnTest && (from.x + c < 0 || to.x + c < 0)) continue;
    plan.column.push_back(static_cast<int32_t>(c));
    plan.target.push_back(Wrap32(to.x + c));
    // Source columns scale by from.width / to.width; for example, 50 into 100 maps c = 10 to
    // from.x + 5.
    plan.source.push_back(Wrap32(from.x + static_cast<int64_t>(MulDiv32(c, from.width, to.width))));
  }
  return plan;
}

PixelPlan KeepInside(const ColumnPlan& plan, int sourceWidth, int targetWidth) {
  PixelPlan inside;
  for (size_t k = 0; k < plan.column.size(); ++k) {
    const int32_t source = plan.source[k], target = plan.target[k];
    if (source < 0 || source >= sourceWidth || target < 0 || target >= targetWidth) continue;
    inside.source.push_back(source);
    inside.target.push_back(target);
  }
  // Both flags start true and one mismatch clears them; an empty or single-column plan counts as
  // contiguous.
  inside.targetContiguous = inside.sourceContiguous = true;
  for (size_t k = 1; k < inside.target.size(); ++k) {
    // For example, targets 5, 6, 8 fail at k = 2, which expects 7.
    if (inside.target[k] != inside.target[0] + static_cast<int32_t>(k)) inside.targetContiguous = false;
    if (inside.source[k] != inside.source[0] + static_cast<int32_t>(k)) inside.sourceContiguous = false;
  }
  return inside;
}

int32_t SourceRow(const Rect& from, const Rect& to, int32_t r, int sourceHeight) {
  if (from.y + static_cast<int64_t>(r) < 0 || to.y + static_cast<int64_t>(r) < 0) return -1;
  // Rows scale like columns; from.height 20 into to.height 40 maps r = 7 to from.y + 3.
  const int64_t row = from.y + static_cast<int64_t>(MulDiv32(r, from.height, to.height));
  return row >= 0 && row < sourceHeight ? static_cast<int32_t>(row) : -1;
}

BlendTable::BlendTable(int32_t percent) {
  // The table is indexed by d + 255; for example, percent 50 stores -50 for d = -100.
  for (int d = -255; d <= 255; ++d) delta[d + 255] = MulDiv32(d, percent, 100);
}

}  // namespace effects
}  // namespace gfx
