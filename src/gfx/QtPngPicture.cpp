// PNG icon pictures through QImageReader (see QtPngPicture.h).
#include "gfx/QtPngPicture.h"

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QImageReader>

namespace gfx {

bool DecodePngPicture(std::string_view png, IconPicture& picture, std::string& error) {
  QByteArray bytes = QByteArray::fromRawData(png.data(), static_cast<qsizetype>(png.size()));
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer, "png");
  // The icon reader has already held the size to the image limits; Qt's own cap
  // is lower, so it is raised to match them.
  reader.setAllocationLimit(static_cast<int>(Image::kMaxBytes >> 20) + 1);
  QImage image;
  if (!reader.read(&image)) return error = "PNG icon picture: " + reader.errorString().toStdString(), false;
  image = std::move(image).convertToFormat(QImage::Format_ARGB32);  // not premultiplied: colours as stored
  if (image.isNull()) return error = "PNG icon picture too large", false;
  IconPicture decoded;
  decoded.colour = Image(image.width(), image.height(), 24);
  if (!decoded.colour.ok()) return error = "PNG icon picture too large", false;
  decoded.alpha.resize(static_cast<size_t>(image.width()) * image.height());
  for (int y = 0; y < image.height(); ++y) {
    const auto* from = reinterpret_cast<const QRgb*>(image.constScanLine(y));
    uint8_t* to = decoded.colour.Row(y);
    uint8_t* opacity = decoded.alpha.data() + static_cast<size_t>(y) * image.width();
    for (int x = 0; x < image.width(); ++x) {
      to[3 * x] = static_cast<uint8_t>(qBlue(from[x]));
      to[3 * x + 1] = static_cast<uint8_t>(qGreen(from[x]));
      to[3 * x + 2] = static_cast<uint8_t>(qRed(from[x]));
      opacity[x] = static_cast<uint8_t>(qAlpha(from[x]));
    }
  }
  picture = std::move(decoded);
  return true;
}

}  // namespace gfx
