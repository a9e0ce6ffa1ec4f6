// Reading PNG, GIF and WebP pictures and writing PNG through Qt (see QtPictureFiles.h).
#include "gfx/QtPictureFiles.h"

#include <QImage>
#include <QImageReader>
#include <QImageWriter>

#include "host/QtImageView.h"

namespace gfx {
namespace {

// Extension, Qt's format name, and what to install when the reader is missing.
struct PictureFormat {
  const char* extension;
  const char* format;
  const char* package;
};

constexpr PictureFormat kFormats[] = {
    {".png", "png", "Qt's base libraries"},
    {".gif", "gif", "Qt's GIF plugin (qt6-base)"},
    {".webp", "webp", "Qt's WebP plugin (qt6-image-formats-plugins)"},
};

const PictureFormat* Find(const std::string& extension) {
  for (const PictureFormat& f : kFormats)
    if (extension == f.extension) return &f;
  return nullptr;
}

}  // namespace

bool IsQtPictureExtension(const std::string& extension) { return Find(extension) != nullptr; }

bool ReadQtPicture(const std::string& path, const std::string& extension, Image& picture, std::string& error) {
  const PictureFormat* format = Find(extension);
  if (!format) return error = "not a PNG, GIF or WebP file name", false;
  if (!QImageReader::supportedImageFormats().contains(format->format))
    return error = std::string("no reader for ") + format->format + " pictures: install " + format->package, false;
  QImageReader reader(QString::fromStdString(path), format->format);
  // The engine's own image limits bound the picture; Qt's lower default is raised to match.
  reader.setAllocationLimit(static_cast<int>(Image::kMaxBytes >> 20) + 1);
  const QSize size = reader.size();
  if (size.isValid() && !FitsLimits(size.width(), size.height(), 32))
    return error = "the picture is larger than an image may be", false;
  QImage image;
  if (!reader.read(&image)) return error = format->format + std::string(" picture: ") + reader.errorString().toStdString(), false;
  // Not premultiplied: every pixel keeps its stored colour, whatever its opacity.
  image = std::move(image).convertToFormat(QImage::Format_ARGB32);
  if (image.isNull()) return error = "the picture is larger than an image may be", false;
  Image decoded(image.width(), image.height(), 24);
  if (!decoded.ok()) return error = "the picture is larger than an image may be", false;
  for (int y = 0; y < image.height(); ++y) {
    const auto* from = reinterpret_cast<const QRgb*>(image.constScanLine(y));
    uint8_t* to = decoded.Row(y);
    for (int x = 0; x < image.width(); ++x, to += 3) {
      to[0] = static_cast<uint8_t>(qBlue(from[x]));
      to[1] = static_cast<uint8_t>(qGreen(from[x]));
      to[2] = static_cast<uint8_t>(qRed(from[x]));
    }
  }
  picture = std::move(decoded);
  return true;
}

bool WritePngFile(const std::string& path, const Image& image, std::string& error) {
  if (image.empty()) return error = "the image is empty", false;
  const QImage shown = host::ShowableImage(image);
  QImageWriter writer(QString::fromStdString(path), "png");
  if (writer.write(shown)) return true;
  error = "cannot write " + path + ": " + writer.errorString().toStdString();
  return false;
}

}  // namespace gfx
