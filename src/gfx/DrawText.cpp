// The image font through Qt, and the draw sub-command "text": drawing a text
// placed in a box, measuring it, and setting the font by size, height, character
// set, style, face or a full description with weight, width and angle.
#include <QFontMetrics>
#include <QPainter>
#include <algorithm>
#include <string_view>

#include "gfx/DrawCommand.h"
#include "host/QtImageView.h"
#include "gfx/TextDrawing.h"
#include "lang/Evaluator.h"
#include "lang/Interpreter.h"

namespace gfx {

using lang::Engine;
using lang::Result;

namespace {

constexpr int kDefaultCharacterHeight = 11;  // a height of 0 asks for the default
constexpr int kMaxPixelSize = 4096;           // larger fonts only cost time and memory
constexpr std::string_view kBoldSuffix = " Bold";

QString Text(const std::string& text) { return QString::fromLocal8Bit(text.c_str()); }

}  // namespace

QFont ToQFont(const Font& font) {
  FontDescription d;
  if (font.description) {
    d = *font.description;
  } else {
    d.face = font.face;
    d.height = font.height;
    d.weight = (font.style & kBold) ? 700 : 400;
    d.italic = font.style & kItalic;
    d.underline = font.style & kUnderline;
    d.strikeOut = font.style & kStrikeOut;
  }
  // A face named "Family Bold" is that family in bold.
  std::string face = d.face;
  if (face.size() > kBoldSuffix.size() && face.ends_with(kBoldSuffix)) {
    face.resize(face.size() - kBoldSuffix.size());
    d.weight = std::max(d.weight, 700);
  }
  QFont q(face.empty() ? QStringLiteral("Sans") : Text(face));
  q.setStyleStrategy(QFont::NoAntialias);
  q.setWeight(static_cast<QFont::Weight>(d.weight <= 0 ? 400 : std::min(d.weight, 1000)));
  q.setItalic(d.italic);
  q.setUnderline(d.underline);
  q.setStrikeOut(d.strikeOut);
  const int64_t height = d.height;
  q.setPixelSize(static_cast<int>(std::clamp<int64_t>(height == 0 ? kDefaultCharacterHeight : height < 0 ? -height : height, 1,
                                                      kMaxPixelSize)));
  if (height > 0) {
    // A cell height: the character height that gives a cell of that many pixels.
    const int cell = QFontMetrics(q).height();
    if (cell > 0 && cell != height)
      q.setPixelSize(static_cast<int>(std::clamp<int64_t>(height * height / cell, 1, kMaxPixelSize)));
  }
  if (d.width > 0) {
    const int natural = QFontMetrics(q).averageCharWidth();
    if (natural > 0) q.setStretch(std::clamp(static_cast<int>(int64_t{d.width} * 100 / natural), 1, 4000));
  }
  return q;
}

TextExtent MeasureText(const Font& font, const std::string& text) {
  const QFontMetrics metrics(ToQFont(font));
  return {metrics.horizontalAdvance(Text(text)), metrics.height()};
}

void DrawTextAt(Image& image, int64_t x, int64_t y, const std::string& text) {
  if (image.empty() || text.empty()) return;
  // Far outside every image: nothing to draw, and the painter keeps to int.
  constexpr int64_t kFar = int64_t{1} << 24;
  if (x < -kFar || y < -kFar || x > kFar || y > kFar) return;
  const Font& font = image.surface().font;
  const QFont qfont = ToQFont(font);
  const int angle = font.description ? font.description->escapement : 0;
  auto paint = [&](Image& target) {
    QImage view = host::WrapImage(target);
    QPainter painter(&view);
    painter.setRenderHint(QPainter::TextAntialiasing, false);
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setFont(qfont);
    painter.setPen(QColor(RedOf(font.colour), GreenOf(font.colour), BlueOf(font.colour)));
    painter.translate(static_cast<int>(x), static_cast<int>(y));
    if (angle % 3600 != 0) painter.rotate(-angle / 10.0);
    painter.drawText(QPoint(0, painter.fontMetrics().ascent()), Text(text));
  };
  host::PaintThroughCopy(image, paint);
}

void PlaceInBox(const TextInBox& box, TextExtent extent, int64_t& x, int64_t& y) {
  x = box.x;
  y = box.y;
  if (box.boxWidth) {
    if (box.horizontal == "center") x = x + *box.boxWidth / 2 - extent.width / 2;
    if (box.horizontal == "right") x = x + *box.boxWidth - extent.width;
  }
  if (box.boxHeight) {
    if (box.vertical == "center") y = y + *box.boxHeight / 2 - extent.height / 2;
    if (box.vertical == "bottom") y = y + *box.boxHeight - extent.height;
  }
}

void FoldDescription(Font& font) {
  if (!font.description) return;
  const FontDescription& d = *font.description;
  font.face = d.face;
  font.height = d.height;
  font.size = FontSizeForHeight(d.height);
  font.style = (d.weight >= 700 ? kBold : 0) | (d.italic ? kItalic : 0) | (d.underline ? kUnderline : 0) |
               (d.strikeOut ? kStrikeOut : 0);
  font.charset = d.charset;
  font.description.reset();
}

namespace {

Font& ImageFont(Engine& e) { return Current(e).surface().font; }
Font& PlainFont(Engine& e) {
  FoldDescription(ImageFont(e));
  return ImageFont(e);
}

// p1 x, p2 y, p3 box width, p4 box height, p5 text, p6 colour, p7 and p8 the
// alignments: the image grows to hold the text, which is drawn without background.
Result DrawBoxText(Engine& e) {
  Image& image = Current(e);
  const std::string& text = Param(e, 5);
  const TextExtent extent = MeasureText(image.surface().font, text);
  TextInBox box{IntParam(e, 1, 0), IntParam(e, 2, 0), std::nullopt, std::nullopt, Param(e, 7), Param(e, 8)};
  if (Given(e, 3)) box.boxWidth = IntParam(e, 3, 0);
  if (Given(e, 4)) box.boxHeight = IntParam(e, 4, 0);
  int64_t x = 0, y = 0;
  PlaceInBox(box, extent, x, y);
  image.surface().font.colour = static_cast<Colour>(IntParam(e, 6, 0));
  image.surface().brush.style = BrushStyle::kClear;
  image.GrowTo(x + extent.width, y + extent.height);
  DrawTextAt(image, x, y, text);
  return "";
}

Result GetWidth(Engine& e) { return lang::IntegerText(MeasureText(ImageFont(e), Param(e, 1)).width); }

Result Size(Engine& e) {
  PlainFont(e).SetSize(IntParam(e, 1, 10));
  return "";
}

Result Height(Engine& e) {
  PlainFont(e).SetHeight(IntParam(e, 1, 10));
  return "";
}

Result Charset(Engine& e) {
  PlainFont(e).charset = IntParam(e, 1, 0);
  return "";
}

Result Style(Engine& e) {
  auto on = [&](int n) { return Param(e, n).starts_with("1"); };
  PlainFont(e).style = (on(1) ? kBold : 0) | (on(2) ? kItalic : 0) | (on(3) ? kUnderline : 0) | (on(4) ? kStrikeOut : 0);
  return "";
}

Result Face(Engine& e) {
  PlainFont(e).face = Param(e, 1) + (Param(e, 2).starts_with("1") ? std::string(kBoldSuffix) : std::string());
  return "";
}

// A font from a description: each field only when its parameter is given.
Result FontEx(Engine& e) {
  Image& image = Current(e);
  image.surface().brush.style = BrushStyle::kClear;
  FontDescription d;
  if (Given(e, 5)) d.height = IntParam(e, 5, 0);
  if (Given(e, 6)) image.surface().font.colour = static_cast<Colour>(IntParam(e, 6, 0));
  if (Given(e, 7)) d.weight = IntParam(e, 7, 0) == 1 ? 700 : IntParam(e, 7, 0);
  if (Given(e, 8)) d.width = IntParam(e, 8, 0);
  if (Given(e, 9))
    d.escapement = d.orientation = static_cast<int>(static_cast<int64_t>(IntParam(e, 9, 0)) * 10 % 36000);
  if (Given(e, 10)) d.italic = Param(e, 10).starts_with("1");
  if (Given(e, 11)) d.underline = Param(e, 11).starts_with("1");
  d.charset = 1;
  d.face = Param(e, 4).substr(0, FontDescription::kMaxFaceLength);
  image.surface().font.description = d;
  const std::string& text = Param(e, 3);
  if (e.record.word(5) != "getwidth") DrawTextAt(image, IntParam(e, 1, 0), IntParam(e, 2, 0), text);
  return lang::IntegerText(MeasureText(image.surface().font, text).width);
}

constexpr lang::SubCommand kTextWords[] = {
    {"", DrawBoxText},        // draw a text, placed in a box
    {"getwidth", GetWidth},   // width of p1 in the current font
    {"size", Size},           // size in points
    {"height", Height},       // height in pixels
    {"charset", Charset},     // character set number
    {"style", Style},         // bold, italic, underline, strike-out
    {"font", Face},           // face name, optionally bold
    {"ex", FontEx},           // font from a description
};

Result TextStatement(Engine& e) { return lang::DispatchSubCommand(e, kTextWords, 4); }

}  // namespace

std::span<const lang::SubCommand> TextSubCommands() {
  static constexpr lang::SubCommand rows[] = {{"text", TextStatement}};
  return rows;
}

}  // namespace gfx
