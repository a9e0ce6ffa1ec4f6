// Lines, rectangles, rounded rectangles, ellipses and polygons, drawn through a
// QPainter on the image's own rows, antialiasing off, with the platform's
// conventions the scripts rely on: a line leaves out its end point, fills leave
// out the right and bottom edges, a shape's outline lies inside its box (a pen
// of width W is centred on a box inset by W / 2), and pen width 0 is one pixel.
// Translucent shapes go through a scratch image and the effects copy.
#include <QPainter>
#include <QPolygon>
#include <algorithm>
#include <vector>

#include "gfx/DrawCommand.h"
#include "host/QtImageView.h"
#include "lang/Engine.h"
#include "lang/Evaluator.h"
#include "lang/Variables.h"

namespace gfx {

using lang::Engine;
using lang::Result;

namespace {

// Coordinates handed to the painter stay well inside what its rasteriser takes;
// anything beyond lies far outside every image anyway.
constexpr int64_t kCoordinateLimit = int64_t{1} << 24;
constexpr int kPenLimit = 1 << 16;

int Clamp(int64_t value) { return static_cast<int>(std::clamp(value, -kCoordinateLimit, kCoordinateLimit)); }

QColor ToQColor(Colour colour) { return QColor(RedOf(colour), GreenOf(colour), BlueOf(colour)); }

// The painter's pen for a surface pen: widths up to 1 are the one-pixel pen; the
// one-pixel pen leaves out the last point of a line (flat cap), wider pens have
// round caps and joins.
QPen ToQPen(const Pen& pen) {
  if (pen.width <= 1) {
    QPen thin(ToQColor(pen.colour), 0, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
    thin.setCosmetic(true);
    return thin;
  }
  return QPen(ToQColor(pen.colour), std::min(pen.width, kPenLimit), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
}

QBrush ToQBrush(const Brush& brush) {
  return brush.style == BrushStyle::kSolid ? QBrush(ToQColor(brush.colour)) : QBrush(Qt::NoBrush);
}

// The unused byte of 32-bit pixels stays 0: the painter writes it 0xFF, so it is
// cleared again within `area`, the part of the image the drawing may touch.
void ClearUnusedBytes(Image& image, const QRect& area) {
  const QRect inside = area.intersected(QRect(0, 0, image.width(), image.height()));
  for (int y = inside.top(); y <= inside.bottom(); ++y) {
    uint8_t* row = image.Row(y);
    for (int x = inside.left(); x <= inside.right(); ++x) row[static_cast<size_t>(x) * 4 + 3] = 0;
  }
}

// Runs `draw` with a painter set up from the image's surface; `area` holds every
// pixel the drawing may touch. 24 and 32-bit images are painted in place; the
// other formats on a 32-bit copy whose changed pixels are written back (each then
// takes the nearest colour of the format).
template <typename Drawing>
void PaintOn(Image& image, const QRect& area, Drawing draw) {
  if (image.empty()) return;
  auto paint = [&](Image& target) {
    QImage view = host::WrapImage(target);
    QPainter painter(&view);
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setPen(ToQPen(image.surface().pen));
    painter.setBrush(ToQBrush(image.surface().brush));
    draw(painter);
  };
  const bool inPlace = host::PaintableInPlace(image);
  host::PaintThroughCopy(image, paint);
  if (inPlace && image.bits() == 32) ClearUnusedBytes(image, area);
}

// The pixels a drawing within `bounds` may touch with the image's pen.
QRect Touched(const QRectF& bounds, const Image& image) {
  const int margin = std::min(std::max(image.surface().pen.width, 1), kPenLimit) + 1;
  return bounds.normalized().toAlignedRect().adjusted(-margin, -margin, margin, margin);
}

// The box (left, top)-(right, bottom) of a shape whose right and bottom edges
// lie outside it, as the painter's rectangle through the outline's centre.
QRectF OutlineBox(int64_t left, int64_t top, int64_t right, int64_t bottom) {
  return QRectF(QPointF(Clamp(left), Clamp(top)), QPointF(Clamp(right - 1), Clamp(bottom - 1)));
}

// "line": p1 x1, p2 y1 (from the pen position when p1 is empty), p3 x2, p4 y2,
// p5 pen width (1), p6 colour (0). The end becomes the pen position.
Result Line(Engine& e) {
  Image& image = Current(e);
  DrawingSurface& surface = image.surface();
  const int32_t x2 = IntParam(e, 3, 0), y2 = IntParam(e, 4, 0);
  surface.pen = {static_cast<Colour>(IntParam(e, 6, 0)), IntParam(e, 5, 1)};
  if (Given(e, 1)) {
    surface.penX = IntParam(e, 1, 0);
    surface.penY = IntParam(e, 2, 0);
  }
  const QPoint from(Clamp(surface.penX), Clamp(surface.penY)), to(Clamp(x2), Clamp(y2));
  surface.penX = x2;
  surface.penY = y2;
  if (!image.GrowTo(x2, y2)) return std::string();
  if (from != to)
    PaintOn(image, Touched(QRectF(from, to), image), [&](QPainter& painter) { painter.drawLine(from, to); });
  return std::string();
}

// The shape of "rect" and "ellipse", as both draw it on an image or a scratch.
struct Shape {
  bool ellipse = false;
  bool rounded = false;  // "rect" with a corner size given
  int32_t cornerWidth = 0, cornerHeight = 0;
};

// Draws the shape with its outline box (left, top)-(right, bottom).
void DrawShape(Image& image, const Shape& shape, int64_t left, int64_t top, int64_t right, int64_t bottom) {
  const QRectF box = OutlineBox(left, top, right, bottom);
  PaintOn(image, Touched(box, image), [&](QPainter& painter) {
    if (shape.ellipse)
      painter.drawEllipse(box);
    else if (shape.rounded && shape.cornerWidth > 0 && shape.cornerHeight > 0)
      painter.drawRoundedRect(box, shape.cornerWidth / 2.0, shape.cornerHeight / 2.0);
    else
      painter.drawRect(box);
  });
}

// "rect" and "ellipse": p1 x (0), p2 y (0), p3 w (50), p4 h (50), p5 colour (0),
// p6 pen width (0), p7 opacity (100); "rect" also p8, p9 corner size.
Result BoxShape(Engine& e, Shape shape) {
  Image& image = Current(e);
  const int32_t x = IntParam(e, 1, 0), y = IntParam(e, 2, 0), w = IntParam(e, 3, 50), h = IntParam(e, 4, 50);
  const Colour colour = static_cast<Colour>(IntParam(e, 5, 0));
  const int32_t pen = IntParam(e, 6, 0), opacity = IntParam(e, 7, 100), inset = pen / 2;
  if (!image.GrowTo(int64_t{x} + w, int64_t{y} + h)) return std::string();
  const bool plainFill = !shape.ellipse && !shape.rounded && pen == 0;
  DrawState& draw = Draw(e);

  if (opacity != 100 && plainFill) {
    TranslucentFill(image, {x, y, w, h}, colour, opacity);
    return std::string();
  }
  if (opacity != 100) {
    // The shape is drawn on a scratch image keyed with a colour it does not use,
    // then blended in with the key left out.
    const Colour key = colour != 0 ? 0 : 255;
    Image scratch(w, h, 24);
    if (!scratch.ok() || scratch.empty()) return std::string();
    scratch.Fill(key);
    scratch.surface().pen = {colour, pen};
    scratch.surface().brush = {colour, pen != 0 ? BrushStyle::kClear : BrushStyle::kSolid};
    DrawShape(scratch, shape, inset, inset, int64_t{w} - inset, int64_t{h} - inset);
    draw.effects.SetStrengths(opacity);
    EffectsCopy(scratch, {0, 0, w, h}, image, {x, y, w, h}, draw.effects, draw.deform, true,
                static_cast<int32_t>(key));
    return std::string();
  }

  DrawingSurface& surface = image.surface();
  surface.pen = {colour, pen};
  surface.brush = {colour, pen != 0 ? BrushStyle::kClear : BrushStyle::kSolid};
  if (plainFill) {
    const QRect area(QPoint(Clamp(x), Clamp(y)), QPoint(Clamp(int64_t{x} + w - 1), Clamp(int64_t{y} + h - 1)));
    if (w > 0 && h > 0)
      PaintOn(image, area, [&](QPainter& painter) { painter.fillRect(area, ToQColor(colour)); });
    return std::string();
  }
  DrawShape(image, shape, int64_t{x} + inset, int64_t{y} + inset, int64_t{x} + w - inset, int64_t{y} + h - inset);
  return std::string();
}

Result Rectangle(Engine& e) {
  Shape shape;
  shape.rounded = Given(e, 8);
  shape.cornerWidth = IntParam(e, 8, 0);
  shape.cornerHeight = IntParam(e, 9, 0);
  return BoxShape(e, shape);
}

Result Ellipse(Engine& e) {
  Shape shape;
  shape.ellipse = true;
  return BoxShape(e, shape);
}

// "polygon": p1, p2 offset, p3 array of x, y items, p4 colour, p5 pen width
// (0: a filled polygon, else an open polyline), p6 scale percent (100). An odd
// last item has no partner and is left out. The image is not grown.
Result Polygon(Engine& e) {
  Image& image = Current(e);
  const int64_t offsetX = IntParam(e, 1, 0), offsetY = IntParam(e, 2, 0), scale = IntParam(e, 6, 100);
  const Colour colour = static_cast<Colour>(IntParam(e, 4, 0));
  const int32_t pen = IntParam(e, 5, 0);
  // A name not yet known makes an empty array; no name gives no points.
  static const lang::Variable kNoItems;
  const lang::Variable& items = Given(e, 3) ? e.variables.at(e.variables.FindOrCreate(Param(e, 3))) : kNoItems;
  QPolygon points;
  for (size_t k = 0; k + 1 < items.elements.size(); k += 2) {
    const int64_t itemX = lang::EvaluateArithmetic(items.elements[k], 0);
    const int64_t itemY = lang::EvaluateArithmetic(items.elements[k + 1], 0);
    points << QPoint(Clamp(offsetX + scale * itemX / 100), Clamp(offsetY + scale * itemY / 100));
  }
  DrawingSurface& surface = image.surface();
  surface.pen = {colour, pen};
  surface.brush = {colour, pen != 0 ? BrushStyle::kClear : BrushStyle::kSolid};
  if (points.isEmpty()) return std::string();
  PaintOn(image, Touched(QRectF(points.boundingRect()), image), [&](QPainter& painter) {
    if (pen != 0)
      painter.drawPolyline(points);
    else
      painter.drawPolygon(points, Qt::OddEvenFill);
  });
  return std::string();
}

constexpr lang::SubCommand kShapeSubCommands[] = {
    {"line", Line},         // from the pen position or p1, p2 to p3, p4
    {"rect", Rectangle},    // filled, outlined, rounded, translucent
    {"polygon", Polygon},   // filled polygon or polyline from an array
    {"ellipse", Ellipse},   // filled, outlined, translucent
};

}  // namespace

std::span<const lang::SubCommand> ShapeSubCommands() { return kShapeSubCommands; }

}  // namespace gfx
