// Wrapping the engine's pixel rows in QImage (see QtImageView.h).
#include "host/QtImageView.h"

namespace host {

// The result shares the image's rows without copying, so it is valid only while those pixels stay
// in place. 24-bit images map to BGR888 and all others to RGB32.
QImage WrapImage(gfx::Image& image) {
  if (image.empty() || !PaintableInPlace(image)) return QImage();
  const QImage::Format format = image.bits() == 24 ? QImage::Format_BGR888 : QImage::Format_RGB32;
  return QImage(image.data(), image.width(), image.height(), static_cast<qsizetype>(image.stride()), format);
}

// The in-place case shares the rows as well; any other format is converted on a copy to 24 bits
// and returned as an independent QImage.
QImage ShowableImage(const gfx::Image& image) {
  if (image.empty()) return QImage();
  if (PaintableInPlace(image)) {
    const QImage::Format format = image.bits() == 24 ? QImage::Format_BGR888 : QImage::Format_RGB32;
    return QImage(image.data(), image.width(), image.height(), static_cast<qsizetype>(image.stride()), format);
  }
  gfx::Image copy;
  copy.AssignPixels(image);
  if (!copy.SetFormat(24)) return QImage();
  return WrapImage(copy).copy();  // the copy outlives the converted rows
}

// Paints a 32-bit copy and writes back only pixels whose low 24 bits changed, so untouched pixels
// keep their original value in the image's own format. When the conversion fails nothing is
// painted.
void PaintThroughCopy(gfx::Image& image, const std::function<void(gfx::Image&)>& paint) {
  if (PaintableInPlace(image)) {
    paint(image);
    return;
  }
  gfx::Image before;
  before.AssignPixels(image);
  if (!before.SetFormat(32)) return;
  gfx::Image after;
  after.AssignPixels(before);
  paint(after);
  for (int y = 0; y < image.height(); ++y) {
    const auto* was = reinterpret_cast<const uint32_t*>(before.Row(y));
    const auto* now = reinterpret_cast<const uint32_t*>(after.Row(y));
    for (int x = 0; x < image.width(); ++x)
      if ((was[x] ^ now[x]) & 0xFFFFFF) image.SetPixel(x, y, after.GetPixel(x, y));
  }
}

}  // namespace host
