// The sub-commands that take a second image in word 4: "rotate", "copyfrom",
// "brushfrom" and "isegual", over the row transforms of the pixel core. A word 4
// that does not resolve reports "Invalid image." and draws nothing.
#include "gfx/DrawCommand.h"
#include "gfx/image/RasterCopy.h"
#include "lang/Evaluator.h"

namespace gfx {

using lang::Engine;
using lang::Result;

namespace {

bool StartsWith(const std::string& text, char lower) {
  return !text.empty() && (text[0] == lower || text[0] == lower - 'a' + 'A');
}

// Word 4 turned a quarter into this image: counter-clockwise when p1 begins with
// "0", clockwise otherwise.
Result Rotate(Engine& e) {
  Image* source = SecondImage(e);
  if (!source) return std::string();
  RotateQuarter(*source, Current(e), !(Given(e, 1) && Param(e, 1)[0] == '0'));
  return std::string();
}

// With p1 empty this image becomes a copy of word 4; otherwise a rectangle is
// copied with stretching, opacity (p9, which also sets E4..E6 unless it begins
// with "m") and a transparent colour (p10, p11).
Result CopyFrom(Engine& e) {
  Image* source = SecondImage(e);
  if (!source) return std::string();
  Image& target = Current(e);
  if (!Given(e, 1)) {
    if (source != &target) target.AssignPixels(*source);
    return std::string();
  }
  CopyRequest request;
  request.from = {IntParam(e, 1, 0), IntParam(e, 2, 0), IntParam(e, 3, target.width()),
                  IntParam(e, 4, target.height())};
  request.to = {IntParam(e, 5, 0), IntParam(e, 6, 0), IntParam(e, 7, request.from.width),
                IntParam(e, 8, request.from.height)};
  DrawState& draw = Draw(e);
  if (!StartsWith(Param(e, 9), 'm')) draw.effects.SetStrengths(IntParam(e, 9, 100));
  request.transparent = FlagParam(e, 10);
  request.transparentColour = IntParam(e, 11, 0);
  CopyRectangle(*source, target, request, draw.effects, draw.deform);
  return std::string();
}

// Paints p7 at p8 percent through one channel of the mask in word 4 (p9: "g"
// green, "b" blue, else red).
Result BrushFrom(Engine& e) {
  Image* mask = SecondImage(e);
  if (!mask) return std::string();
  Image& target = Current(e);
  const Rect from = {IntParam(e, 1, 0), IntParam(e, 2, 0), IntParam(e, 3, target.width()),
                     IntParam(e, 4, target.height())};
  const int32_t toX = IntParam(e, 5, 0), toY = IntParam(e, 6, 0);
  const char channelWord = Given(e, 9) ? Param(e, 9)[0] : 'r';
  const int channel = channelWord == 'g' ? 1 : channelWord == 'b' ? 0 : 2;
  if (!target.GrowTo(static_cast<int64_t>(from.width) + toX, static_cast<int64_t>(from.height) + toY))
    return std::string();
  BrushMask(*mask, from, target, toX, toY, static_cast<Colour>(IntParam(e, 7, 0)), IntParam(e, 8, 100), channel);
  return std::string();
}

// Compares a rectangle of this image with word 4; the colour of the first
// differing pixel of this image, or empty.
Result IsEgual(Engine& e) {
  Image* other = SecondImage(e);
  if (!other) return std::string();
  Image& image = Current(e);
  const Rect area = {IntParam(e, 1, 0), IntParam(e, 2, 0), IntParam(e, 3, other->width()),
                     IntParam(e, 4, other->height())};
  image.GrowTo(static_cast<int64_t>(area.x) + area.width, static_cast<int64_t>(area.y) + area.height);
  const Comparison result =
      CompareImages(image, area, *other, IntParam(e, 5, 0), IntParam(e, 6, 0), static_cast<Colour>(IntParam(e, 7, 0)));
  Draw(e).RememberComparison(result);
  if (result.colour < 0) return std::string();
  return lang::IntegerText(result.colour);
}

constexpr lang::SubCommand kCopySubCommands[] = {
    {"rotate", Rotate},        // quarter turn of word 4 into this image
    {"copyfrom", CopyFrom},    // copy, stretch, effects
    {"brushfrom", BrushFrom},  // colour through a mask channel
    {"isegual", IsEgual},      // first difference with word 4
};

}  // namespace

std::span<const lang::SubCommand> CopySubCommands() { return kCopySubCommands; }

}  // namespace gfx
