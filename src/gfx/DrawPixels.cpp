// Pixels and image properties: "getpixel", "setpixel", "copymode", "width",
// "height", "size" and "pixelformat".
#include "gfx/DrawCommand.h"
#include "gfx/image/RasterCopy.h"
#include "lang/Evaluator.h"

namespace gfx {

using lang::Engine;
using lang::Result;

namespace {

// Colours of (p1, p2) and of each further pair p3/p4 .. p11/p12 whose first
// parameter is given, joined by "^^".
Result GetPixel(Engine& e) {
  const Image& image = Current(e);
  std::string colours = lang::IntegerText(image.GetPixel(IntParam(e, 1, 0), IntParam(e, 2, 0)));
  for (int n = 3; n <= 11 && Given(e, n); n += 2)
    colours += "^^" + lang::IntegerText(image.GetPixel(IntParam(e, n, 0), IntParam(e, n + 1, 0)));
  return colours;
}

// No growth: a pixel outside the image is not set.
Result SetPixel(Engine& e) {
  Current(e).SetPixel(IntParam(e, 1, 0), IntParam(e, 2, 0), static_cast<Colour>(IntParam(e, 3, 0)));
  return std::string();
}

// An unknown mode name changes nothing.
Result CopyMode(Engine& e) {
  if (std::optional<uint32_t> code = CopyModeCode(Param(e, 1))) Current(e).surface().copyMode = *code;
  return std::string();
}

// With p1 empty the width is read; otherwise it is set (a size beyond the image
// limits or below 0 changes nothing).
Result Width(Engine& e) {
  Image& image = Current(e);
  if (!Given(e, 1)) return lang::IntegerText(image.width());
  image.Resize(IntParam(e, 1, 0), image.height());
  return std::string();
}

Result Height(Engine& e) {
  Image& image = Current(e);
  if (!Given(e, 1)) return lang::IntegerText(image.height());
  image.Resize(image.width(), IntParam(e, 1, 0));
  return std::string();
}

Result Size(Engine& e) {
  Current(e).Resize(IntParam(e, 1, 0), IntParam(e, 2, 0));
  return std::string();
}

// 1, 4, 8, 15, 16, 24 or 32; any other value changes nothing.
Result PixelFormat(Engine& e) {
  Current(e).SetFormat(IntParam(e, 1, 0));
  return std::string();
}

constexpr lang::SubCommand kPixelSubCommands[] = {
    {"getpixel", GetPixel},        // one to six colours
    {"setpixel", SetPixel},        // one pixel, no growth
    {"copymode", CopyMode},        // raster operation of plain copies
    {"width", Width},              // read or set
    {"height", Height},            // read or set
    {"size", Size},                // set both
    {"pixelformat", PixelFormat},  // convert the pixels
};

}  // namespace

std::span<const lang::SubCommand> PixelSubCommands() { return kPixelSubCommands; }

}  // namespace gfx
