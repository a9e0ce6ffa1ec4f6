// The engine's images as Qt sees them: a QImage that wraps the pixel rows of a
// 24-bit (Format_BGR888) or 32-bit (Format_RGB32) image in place, with the
// image's own stride, so that QPainter draws straight into the rows.
#pragma once
#include <functional>

#include <QImage>

#include "gfx/image/Image.h"

namespace host {

// True for the formats a painter can work on in place (24 and 32 bits).
inline bool PaintableInPlace(const gfx::Image& image) { return image.bits() == 24 || image.bits() == 32; }

// A QImage over the rows of a 24 or 32-bit image (valid while the image keeps
// its size and format); a null QImage for another format or an empty image.
QImage WrapImage(gfx::Image& image);

// The image as a QImage to show: wrapped in place when it is 24 or 32 bits,
// otherwise a 24-bit copy. A null QImage for an empty image.
QImage ShowableImage(const gfx::Image& image);

// Runs `paint` on the image: in place for 24 and 32 bits, otherwise on a 32-bit
// copy whose changed pixels are written back (each then takes the nearest colour
// of the image's format).
void PaintThroughCopy(gfx::Image& image, const std::function<void(gfx::Image&)>& paint);

}  // namespace host
