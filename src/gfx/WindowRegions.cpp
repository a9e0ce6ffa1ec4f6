// Regions from images and point arrays: one rectangle per horizontal run of
// pixels that differ from the transparent colour, united with one polygon through
// the points of a script array (winding fill), set as a window's shape.
#include <QPolygon>
#include <algorithm>
#include <vector>

#include "gfx/WindowOperations.h"
#include "gfx/WindowShapes.h"
#include "lang/Evaluator.h"

namespace gfx {

using lang::Engine;

namespace {

// Region coordinates stay within what QRegion holds; anything beyond lies far
// outside every window.
constexpr int64_t kCoordinateLimit = int64_t{1} << 24;
int Clamp(int64_t value) { return static_cast<int>(std::clamp(value, -kCoordinateLimit, kCoordinateLimit)); }

}  // namespace

QRegion OpaqueRegion(const Image& image, int64_t x0, int64_t y0, int64_t w, int64_t h, int64_t dx, int64_t dy,
                     Colour transparent) {
  std::vector<QRect> runs;
  const int64_t firstRow = std::max<int64_t>(y0, 0), endRow = std::min<int64_t>(y0 + h, image.height());
  const int64_t firstColumn = std::max<int64_t>(x0, 0), endColumn = std::min<int64_t>(x0 + w, image.width());
  for (int64_t y = firstRow; y < endRow; ++y) {
    int64_t start = -1;
    for (int64_t x = firstColumn; x <= endColumn; ++x) {
      const bool opaque = x < endColumn && image.GetPixel(x, y) != transparent;
      if (opaque && start < 0) start = x;
      if (!opaque && start >= 0) {
        const int left = Clamp(start + dx - x0), right = Clamp(x + dx - x0), top = Clamp(y + dy - y0);
        runs.emplace_back(QPoint(left, top), QPoint(right - 1, top));
        start = -1;
      }
    }
  }
  QRegion region;
  region.setRects(runs.data(), static_cast<int>(runs.size()));
  return region;
}

bool RegionFromBitmap(Engine& engine, int index, const RegionSource& source) {
  int64_t w = source.width, h = source.height;
  QRegion region;
  if (source.bitmap) {
    Image& bitmap = *source.bitmap;
    bitmap.SetFormat(24);
    bitmap.GrowTo(source.x + w, source.y + h);
    if (bitmap.empty()) return false;
    const Colour transparent = source.keyColour == -1 ? bitmap.GetPixel(source.x, source.y)
                                                      : static_cast<Colour>(source.keyColour) & 0xFFFFFF;
    region = OpaqueRegion(bitmap, source.x, source.y, w, h, source.dx, source.dy, transparent);
  }
  if (!source.arrayName.empty()) {
    const lang::Variable& points = engine.variables.at(engine.variables.FindOrCreate(source.arrayName));
    QPolygon polygon;
    for (size_t k = 0; k + 1 < points.elements.size(); k += 2) {
      const int64_t x = lang::EvaluateArithmetic(points.elements[k], 0);
      const int64_t y = lang::EvaluateArithmetic(points.elements[k + 1], 0);
      polygon << QPoint(Clamp(x), Clamp(y));
      w = std::max(w, x);
      h = std::max(h, y);
    }
    if (polygon.size() >= 3) region = region.united(QRegion(polygon, Qt::WindingFill));
  }
  // No opaque pixel and no polygon: no region can be made, and the window becomes
  // rectangular again.
  if (region.isEmpty()) {
    SetWindowShape(engine, index, std::nullopt);
    return true;
  }
  // A window smaller than the shape takes the shape's size.
  QWidget& form = *host::Windows(engine).at(index).form;
  const int width = WindowWidth(form), height = WindowHeight(form);
  if ((width < source.dx + w || height < source.dy + h) && (width != w || height != h))
    SetWindowRect(form, form.frameGeometry().x(), form.frameGeometry().y(), Clamp(w), Clamp(h));
  SetWindowShape(engine, index, region);
  return true;
}

}  // namespace gfx
