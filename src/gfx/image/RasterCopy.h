// Copy modes (ternary raster operations) and the copies "copyfrom" chooses from:
// the plain rectangle copy under the target's copy mode, the stretch copy and the
// effects copy.
#pragma once
#include <cstdint>
#include <optional>
#include <string_view>

#include "gfx/image/ImageEffects.h"

namespace gfx {

// The raster operation code of a copy mode name ("srccopy", "srcand", ...);
// nothing for an unknown name.
std::optional<uint32_t> CopyModeCode(std::string_view name);

// The result bits of a ternary raster operation for pattern, source and
// destination bits: bit (p·4 + s·2 + d) of the code's third byte.
uint32_t ApplyRasterOperation(uint32_t code, uint32_t pattern, uint32_t source, uint32_t destination);

// Copies the rectangle `from` of source to (toX, toY) in target under target's
// copy mode; the pattern is target's brush colour. Pixels are converted to the
// target's format; parts outside either image are left out. Source and target
// may be the same image (overlapping rectangles copy as if through a buffer).
void PlainCopy(const Image& source, const Rect& from, Image& target, int32_t toX, int32_t toY);

// "copyfrom" with a rectangle: grows target to the destination rectangle, then
// the effects copy when a strength differs from 100 or transparency is on, else
// the plain copy when the sizes match and the stretch copy when they do not.
struct CopyRequest {
  Rect from;
  Rect to;
  bool transparent = false;
  int32_t transparentColour = 0;
};
void CopyRectangle(Image& source, Image& target, const CopyRequest& request, const EffectParameters& effects,
                   const DeformParameters& deform);

}  // namespace gfx
