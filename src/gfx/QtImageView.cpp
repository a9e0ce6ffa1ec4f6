// Wrapping the engine's pixel rows in QImage (see QtImageView.h).
#include "gfx/QtImageView.h"

namespace gfx {

QImage WrapImage(Image& image) {
  if (image.empty() || !PaintableInPlace(image)) return QImage();
  const QImage::Format format = image.bits() == 24 ? QImage::Format_BGR888 : QImage::Format_RGB32;
  return QImage(image.data(), image.width(), image.height(), static_cast<qsizetype>(image.stride()), format);
}

QImage ShowableImage(const Image& image) {
  if (image.empty()) return QImage();
  if (PaintableInPlace(image)) {
    const QImage::Format format = image.bits() == 24 ? QImage::Format_BGR888 : QImage::Format_RGB32;
    return QImage(image.data(), image.width(), image.height(), static_cast<qsizetype>(image.stride()), format);
  }
  Image copy;
  copy.AssignPixels(image);
  if (!copy.SetFormat(24)) return QImage();
  return WrapImage(copy).copy();  // the copy outlives the converted rows
}

}  // namespace gfx
