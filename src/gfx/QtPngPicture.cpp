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
  const int width = image.width(), height = image.height();
  IconPicture decoded;
  decoded.colour = Image(width, height, 24);
  if (!decoded.colour.ok()) return error = "PNG icon picture too large", false;
  decoded.alpha.resize(static_cast<size_t>(width) * height);
  for (int y = 0; y < height; ++y) {
    const auto* from = reinterpret_cast<const QRgb*>(image.constScanLine(y));
    uint8_t* to = decoded.colour.Row(y);
    uint8_t* opacity = decoded.alpha.data() + static_cast<size_t>(y) * width;
    for (int x = 0; x < width; ++x, to += 3) {
      const QRgb pixel = from[x];
      to[0] = static_cast<uint8_t>(qBlue(pixel));
      to[1] = static_cast<uint8_t>(qGreen(pixel));
      to[2] = static_cast<uint8_t>(qRed(pixel));
      opacity[x] = static_cast<uint8_t>(qAlpha(pixel));
    }
  }
  picture = std::move(decoded);
  return true;
}

}  // namespace gfx
