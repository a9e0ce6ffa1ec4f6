// Stretch copy: nearest-pixel scaling of a rectangle of one 32-bit image into
// another, with the deform pull and the 2 by 2 block-writing mode. No blending:
// whole 32-bit values are copied.
#include "gfx/image/EffectsCommon.h"

namespace gfx {

using namespace effects;

namespace {

// One destination row: a pixel per planned column, or a 2 by 2 block at each.
void CopyRow(const uint8_t* sourceRow, int sourceWidth, Image& target, int32_t targetY, int32_t r, const Rect& to,
             const ColumnPlan& plan, const DeformParameters& deform, bool blocks) {
  const bool deformed = deform.active();
  uint8_t* rows[2] = {target.Row(targetY), targetY + 1 < target.height() ? target.Row(targetY + 1) : nullptr};
  const int32_t targetWidth = target.width();
  const size_t count = plan.column.size();
  for (size_t k = 0; k < count; ++k) {
    int64_t sourceX = plan.source[k];
    if (deformed) sourceX += DeformOffset(plan.column[k], r, to.width, to.height, deform);
    if (sourceX < 0 || sourceX >= sourceWidth) continue;
    const int32_t x = plan.target[k];
    if (x < 0 || x >= targetWidth) continue;
    const uint32_t pixel = Load32(sourceRow + 4 * sourceX);
    if (!blocks) {
      Store32(rows[0] + 4 * static_cast<size_t>(x), pixel);
      continue;
    }
    for (uint8_t* row : rows) {
      if (!row) continue;
      Store32(row + 4 * static_cast<size_t>(x), pixel);
      if (x + 1 < targetWidth) Store32(row + 4 * static_cast<size_t>(x + 1), pixel);
    }
  }
}

// Without deform and blocks the columns are the same in every row: a row is one
// gather (one memory move when both sides are contiguous), and a row that
// samples the same source row as the one before repeats that row.
void CopyPlainRows(Image& source, const Rect& from, Image& target, const Rect& to, int64_t columnStep,
                   int64_t rowStep) {
  const PixelPlan plan = KeepInside(PlanColumns(from, to, columnStep, true), source.width(), target.width());
  if (plan.source.empty()) return;
  const size_t count = plan.source.size();
  const size_t firstTarget = 4 * static_cast<size_t>(plan.target[0]);
  const bool repeatable = plan.targetContiguous && &source != &target;
  int32_t lastSourceY = -1;
  const uint8_t* lastRow = nullptr;
  for (int64_t r = 0; r < to.height && r < kCounterEnd; r += rowStep) {
    const int32_t sourceY = SourceRow(from, to, static_cast<int32_t>(r), source.height());
    const int64_t targetY = to.y + r;
    if (sourceY < 0 || targetY >= target.height()) continue;
    uint8_t* row = target.Row(static_cast<int>(targetY));
    if (repeatable && sourceY == lastSourceY) {
      std::memcpy(row + firstTarget, lastRow + firstTarget, 4 * count);
    } else if (plan.targetContiguous && plan.sourceContiguous) {
      std::memmove(row + firstTarget, source.Row(sourceY) + 4 * static_cast<size_t>(plan.source[0]), 4 * count);
    } else {
      Scatter32(source.Row(sourceY), plan.source.data(), plan.target.data(), count, row);
    }
    lastSourceY = sourceY;
    lastRow = row;
  }
}

}  // namespace

void StretchCopy(Image& source, const Rect& from, Image& target, const Rect& to, const EffectParameters& effects,
                 const DeformParameters& deform) {
  if (!source.SetFormat(32) || !target.SetFormat(32)) return;  // too large for 32 bits
  if (source.width() < from.x || source.height() < from.y) return;
  source.GrowTo(static_cast<int64_t>(from.x) + from.width, static_cast<int64_t>(from.y) + from.height);
  target.GrowTo(static_cast<int64_t>(to.x) + to.width, static_cast<int64_t>(to.y) + to.height);

  const bool blocks = effects.mode != 0;
  const int64_t columnStep = StepOf(static_cast<int64_t>(effects.columnStep) + (blocks ? 1 : 0));
  const int64_t rowStep = StepOf(static_cast<int64_t>(effects.rowStep) + (blocks ? 1 : 0));
  if (!blocks && !deform.active()) return CopyPlainRows(source, from, target, to, columnStep, rowStep);

  const ColumnPlan plan = PlanColumns(from, to, columnStep, !blocks);
  for (int64_t r = 0; r < to.height && r < kCounterEnd; r += rowStep) {
    const int32_t sourceY = SourceRow(from, to, static_cast<int32_t>(r), source.height());
    const int64_t targetY = to.y + r;
    if (sourceY < 0 || targetY >= target.height()) continue;
    CopyRow(source.Row(sourceY), source.width(), target, static_cast<int32_t>(targetY), static_cast<int32_t>(r), to,
            plan, deform, blocks);
  }
}

}  // namespace gfx
