// Window shapes: the outline a window is clipped to (an ellipse, a rounded
// rectangle, a polygon from a script array, or the opaque pixels of an image
// with one colour taken as transparent), kept per window as a Qt region and
// applied as the form's mask together with the colour-key mask of its
// transparency (a window with both shows what lies inside both).
#pragma once
#include <QRegion>
#include <array>
#include <optional>
#include <span>
#include <string>

#include "gfx/image/Image.h"
#include "host/WindowTable.h"
#include "lang/CommandTable.h"
#include "lang/Engine.h"

namespace gfx {

struct WindowShapeState : lang::SubsystemState {
  std::array<std::optional<QRegion>, host::WindowTable::kSlots> regions;  // none: rectangular
  bool listening = false;  // the unload listener that forgets a window's region is in place
};

WindowShapeState& Shapes(lang::Engine& engine);

// The runs of pixels in rows y0 .. y0 + h - 1 and columns x0 .. x0 + w - 1 whose
// colour differs from `transparent`, each a one-row rectangle moved by
// (dx - x0, dy - y0). Rows and columns outside the image are left out.
QRegion OpaqueRegion(const Image& image, int64_t x0, int64_t y0, int64_t w, int64_t h, int64_t dx, int64_t dy,
                     Colour transparent);

struct RegionSource {
  Image* bitmap = nullptr;  // null: only the polygon
  int64_t x = 0, y = 0, width = 0, height = 0;
  int64_t dx = 0, dy = 0;
  int64_t keyColour = -1;   // 0x00BBGGRR, or -1 for the colour of the pixel at (x, y)
  std::string arrayName;    // script array of x, y pairs; empty: no polygon
};

// Builds the region of the opaque pixels of the bitmap's rectangle (the bitmap
// becomes 24 bits and grows to hold the rectangle) united with the polygon of the
// array (winding fill), enlarges the window when it is smaller than the shape,
// and sets the region as the window's shape. False, and nothing changes, when
// the bitmap has no pixels.
bool RegionFromBitmap(lang::Engine& engine, int index, const RegionSource& source);

// Gives the window its shape region (none: rectangular) and re-applies its mask.
void SetWindowShape(lang::Engine& engine, int index, std::optional<QRegion> region);
// The mask a window should show: its shape, cut to `keyMask` when given.
void ApplyWindowMask(lang::Engine& engine, int index, const std::optional<QRegion>& keyMask);

// The window operations "shape" and "image" (joined into the window command).
std::span<const lang::SubCommand> ShapeOperations();

}  // namespace gfx
