// Effects copy: scales a rectangle of one 24-bit image into another like the
// stretch copy, blending each channel toward the source by its strength, with
// channel shifts, a transparent colour and the pattern modes:
//   0 blend every enabled channel
//   1 channel cycle: a pixel counter n (0..E10) picks blue, green or red
//   2 hold: at n = 0 the blended bytes are taken and every pixel receives them
//   3 block-writing: each blended pixel fills a 2 by 2 block, steps E2 + 1, E3 + 1
//   any other mode writes nothing.
// Byte positions in a row stay below 65536 because images are at most
// Image::kMaxDimension wide, so the 16-bit positions never wrap here.
#include "gfx/image/EffectsCommon.h"

namespace gfx {

using namespace effects;

namespace {

struct EffectsRun {
  const EffectParameters& effects;
  bool enabled[3];
  BlendTable tables[3];
  bool transparent;
  uint8_t key[3];  // blue, green, red
  uint16_t counter = 0;
  uint8_t held[3] = {0, 0, 0};

  EffectsRun(const EffectParameters& e, bool transparentOn)
      : effects(e),
        enabled{e.strength[0] > 0, e.strength[1] > 0, e.strength[2] > 0},
        tables{BlendTable(e.strength[0]), BlendTable(e.strength[1]), BlendTable(e.strength[2])},
        transparent(transparentOn),
        key{0, 0, 0} {}

  // Advances the pixel counter of modes 1 and 2.
  void Count() {
    ++counter;
    if (counter > effects.cycle) counter = 0;
  }

  // One processed pixel: `source` holds the three (shifted) source bytes, `at`
  // the destination pixel, `below` the pixel under it (mode 3; may be null),
  // `right` whether the pixel to the right exists (mode 3).
  void Pixel(const uint8_t source[3], uint8_t* at, uint8_t* below, bool right) {
    if (transparent && source[0] == key[0] && source[1] == key[1] && source[2] == key[2]) return;
    switch (effects.mode) {
      case 0:
        for (int k = 0; k < 3; ++k)
          if (enabled[k]) at[k] = tables[k].Blend(at[k], source[k]);
        break;
      case 1:
        Count();
        if (counter < 3 && enabled[counter]) at[counter] = tables[counter].Blend(at[counter], source[counter]);
        break;
      case 2:
        Count();
        if (counter == 0)
          for (int k = 0; k < 3; ++k)
            if (enabled[k]) held[k] = tables[k].Blend(at[k], source[k]);
        at[0] = held[0], at[1] = held[1], at[2] = held[2];
        break;
      case 3: {
        uint8_t blended[3] = {0, 0, 0};
        for (int k = 0; k < 3; ++k)
          if (enabled[k]) blended[k] = tables[k].Blend(at[k], source[k]);
        for (uint8_t* pixel : {at, below}) {
          if (!pixel) continue;
          for (int k = 0; k < 3; ++k) {
            if (!enabled[k]) continue;
            pixel[k] = blended[k];
            if (right) pixel[3 + k] = blended[k];
          }
        }
        break;
      }
      default: break;
    }
  }
};

// Mode 0 without shifts and deform: the columns are the same in every row.
// With a contiguous target span and strengths the byte kernels take (one for all
// channels, or each channel within 0..128) a row is a gather of the source pixels
// and one pass of a kernel per run of pixels that are not transparent;
// otherwise each pixel blends through the tables.
void BlendRows(Image& source, const Rect& from, Image& target, const Rect& to, const ColumnPlan& columns,
               int64_t rowStep, const EffectsRun& run) {
  const PixelPlan plan = KeepInside(columns, source.width(), target.width());
  if (plan.source.empty()) return;
  const size_t count = plan.source.size();
  const int32_t* strength = run.effects.strength;
  const int32_t percent = strength[0];
  const bool spans = plan.targetContiguous && &source != &target;
  const bool same = run.enabled[0] && percent == strength[1] && percent == strength[2] && percent <= kMaxKernelPercent;
  bool byChannel = !same;
  std::vector<int16_t> pattern;
  for (int channel = 0; channel < 3 && byChannel; ++channel)
    byChannel = !run.enabled[channel] || strength[channel] <= kMaxChannelPercent;
  if (spans && byChannel) {
    pattern.resize(3 * count);
    for (size_t i = 0; i < pattern.size(); ++i)
      pattern[i] = static_cast<int16_t>(run.enabled[i % 3] ? strength[i % 3] : 0);
  }
  const bool uniform = spans && (same || byChannel);
  std::vector<uint8_t> gathered(uniform ? 3 * count : 0);
  auto blend = [&](const uint8_t* pixels, uint8_t* span, size_t bytes) {
    if (same) BlendBytes(pixels, span, bytes, percent);
    else BlendBytesByChannel(pixels, span, bytes, pattern.data());
  };
  int32_t lastSourceY = -1;
  for (int64_t r = 0; r < to.height && r < kCounterEnd; r += rowStep) {
    const int32_t sourceY = SourceRow(from, to, static_cast<int32_t>(r), source.height());
    const int64_t targetY = to.y + r;
    if (sourceY < 0 || targetY >= target.height()) continue;
    const uint8_t* sourceRow = source.Row(sourceY);
    uint8_t* targetRow = target.Row(static_cast<int>(targetY));
    if (!uniform) {
      for (size_t k = 0; k < count; ++k) {
        const uint8_t* s = sourceRow + 3 * static_cast<size_t>(plan.source[k]);
        uint8_t* t = targetRow + 3 * static_cast<size_t>(plan.target[k]);
        if (run.transparent && s[0] == run.key[0] && s[1] == run.key[1] && s[2] == run.key[2]) continue;
        for (int channel = 0; channel < 3; ++channel)
          if (run.enabled[channel]) t[channel] = run.tables[channel].Blend(t[channel], s[channel]);
      }
      continue;
    }
    const uint8_t* pixels = sourceRow + 3 * static_cast<size_t>(plan.source[0]);
    if (!plan.sourceContiguous) {
      if (sourceY != lastSourceY) Gather24(sourceRow, plan.source.data(), count, gathered.data());
      pixels = gathered.data();
    }
    lastSourceY = sourceY;
    uint8_t* span = targetRow + 3 * static_cast<size_t>(plan.target[0]);
    if (!run.transparent) {
      blend(pixels, span, 3 * count);
      continue;
    }
    // Runs of pixels that are not the transparent colour, each blended in one pass.
    auto keyed = [&](size_t k) {
      const uint8_t* pixel = pixels + 3 * k;
      return pixel[0] == run.key[0] && pixel[1] == run.key[1] && pixel[2] == run.key[2];
    };
    for (size_t k = 0; k < count;) {
      while (k < count && keyed(k)) ++k;
      const size_t start = k;
      while (k < count && !keyed(k)) ++k;
      if (k > start) blend(pixels + 3 * start, span + 3 * start, 3 * (k - start));
    }
  }
}

}  // namespace

void EffectsCopy(Image& source, const Rect& from, Image& target, const Rect& to, const EffectParameters& effects,
                 const DeformParameters& deform, bool transparent, int32_t transparentColour) {
  if (!source.SetFormat(24) || !target.SetFormat(24)) return;  // too large for 24 bits
  if (source.width() < from.x || source.height() < from.y) return;
  source.GrowTo(static_cast<int64_t>(from.x) + from.width, static_cast<int64_t>(from.y) + from.height);
  target.GrowTo(static_cast<int64_t>(to.x) + to.width, static_cast<int64_t>(to.y) + to.height);

  EffectsRun run(effects, transparent);
  if (transparent) {
    if (transparentColour == -1) {
      // The colour of the first source pixel; when that lies outside the source
      // no pixel counts as transparent.
      if (source.Contains(from.x, from.y)) {
        const uint8_t* pixel = source.Row(from.y) + 3 * static_cast<size_t>(from.x);
        run.key[0] = pixel[0], run.key[1] = pixel[1], run.key[2] = pixel[2];
      } else {
        run.transparent = false;
      }
    } else {
      run.key[0] = static_cast<uint8_t>(transparentColour >> 16);
      run.key[1] = static_cast<uint8_t>(transparentColour >> 8);
      run.key[2] = static_cast<uint8_t>(transparentColour);
    }
  }
  if (effects.mode < 0 || effects.mode > 3) return;

  const bool blocks = effects.mode == 3;
  const int64_t columnStep = StepOf(static_cast<int64_t>(effects.columnStep) + (blocks ? 1 : 0));
  const int64_t rowStep = StepOf(static_cast<int64_t>(effects.rowStep) + (blocks ? 1 : 0));
  const ColumnPlan plan = PlanColumns(from, to, columnStep, true);
  const bool shifted = effects.shift[0] != 0 || effects.shift[1] != 0 || effects.shift[2] != 0;
  if (effects.mode == 0 && !shifted && !deform.active()) return BlendRows(source, from, target, to, plan, rowStep, run);
  const int sourceWidth = source.width(), targetWidth = target.width();
  const int32_t rowBytes = 3 * sourceWidth;

  for (int64_t r = 0; r < to.height && r < kCounterEnd; r += rowStep) {
    const int32_t sourceY = SourceRow(from, to, static_cast<int32_t>(r), source.height());
    const int64_t targetY = to.y + r;
    if (sourceY < 0 || targetY >= target.height()) continue;
    const uint8_t* sourceRow = source.Row(sourceY);
    uint8_t* targetRow = target.Row(static_cast<int>(targetY));
    uint8_t* belowRow = blocks && targetY + 1 < target.height() ? target.Row(static_cast<int>(targetY + 1)) : nullptr;
    for (size_t k = 0; k < plan.column.size(); ++k) {
      int64_t sourceX = plan.source[k];
      if (deform.active()) sourceX += DeformOffset(plan.column[k], static_cast<int32_t>(r), to.width, to.height, deform);
      if (sourceX < 0 || sourceX >= sourceWidth) continue;
      const int32_t x = plan.target[k];
      if (x >= targetWidth) continue;
      const int64_t p = 3 * sourceX;
      const uint8_t bytes[3] = {sourceRow[ClampIndex(p + effects.shift[0], rowBytes)],
                                sourceRow[ClampIndex(p + 1 + effects.shift[1], rowBytes)],
                                sourceRow[ClampIndex(p + 2 + effects.shift[2], rowBytes)]};
      const size_t q = 3 * static_cast<size_t>(x);
      run.Pixel(bytes, targetRow + q, belowRow ? belowRow + q : nullptr, x + 1 < targetWidth);
    }
  }
}

}  // namespace gfx
