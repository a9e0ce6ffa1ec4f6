// The window operations "shape" (elliptic, rect, polygon, load, from) and "image"
// "load", and the per-window shape regions they set.
#include <QPainterPath>
#include <filesystem>

#include "gfx/DrawCommand.h"
#include "gfx/WindowOperations.h"
#include "gfx/WindowShapes.h"
#include "gfx/image/BmpCodec.h"
#include "gfx/image/JpegCodec.h"
#include "host/TrazIvorizWin.h"
#include "lang/Evaluator.h"
#include "lang/Interpreter.h"
#include "lang/TextOps.h"
#include "package/ScriptPath.h"

namespace gfx {

using lang::Engine;
using lang::Result;

WindowShapeState& Shapes(Engine& engine) {
  WindowShapeState& state = engine.State<WindowShapeState>();
  if (!state.listening) {
    state.listening = true;
    host::Windows(engine).unloadListeners.push_back(
        [](Engine& e, int index) { e.State<WindowShapeState>().regions[static_cast<size_t>(index)].reset(); });
  }
  return state;
}

void ApplyWindowMask(Engine& engine, int index, const std::optional<QRegion>& keyMask) {
  host::WindowSlot& slot = host::Windows(engine).at(index);
  if (!slot.form) return;
  const std::optional<QRegion>& shape = Shapes(engine).regions[static_cast<size_t>(index)];
  if (!shape && !keyMask) return slot.form->clearMask();
  QRegion mask = shape && keyMask ? shape->intersected(*keyMask) : shape ? *shape : *keyMask;
  // An empty region would mean no mask at all: such a window shows nothing.
  if (mask.isEmpty()) mask = QRegion(-1, -1, 1, 1);
  slot.form->setMask(mask);
}

void SetWindowShape(Engine& engine, int index, std::optional<QRegion> region) {
  Shapes(engine).regions[static_cast<size_t>(index)] = std::move(region);
  // The colour key (when the window has one) makes the mask anew, with the shape.
  if (CommandState(engine).settings[static_cast<size_t>(index)].colourKey >= 0)
    RefreshColourKeyMask(engine, index);
  else
    ApplyWindowMask(engine, index, std::nullopt);
  host::Windows(engine).at(index).form->update();
}

namespace {

// A window without an image gets a black one of its size.
void EnsureWindowImage(Engine& e) {
  host::WindowSlot& slot = AddressedSlot(e);
  if (!slot.image.empty()) return;
  slot.image = Image(std::max(0, WindowWidth(*slot.form)), std::max(0, WindowHeight(*slot.form)), 24);
}

void SetWindowSize(Engine& e, int width, int height) {
  QWidget& form = AddressedForm(e);
  SetWindowRect(form, form.frameGeometry().x(), form.frameGeometry().y(), width, height);
}

// "elliptic" and "rect": p1 x, p2 y, p3 width, p4 height (the window's size by
// default); the window becomes (x + width) by (y + height). "rect" rounds its
// corners by an ellipse of p5 by p6.
Result RoundShape(Engine& e, bool elliptic) {
  QWidget& form = AddressedForm(e);
  const int x = lang::IntParam(e, 1, 0), y = lang::IntParam(e, 2, 0);
  const int width = lang::IntParam(e, 3, WindowWidth(form)), height = lang::IntParam(e, 4, WindowHeight(form));
  const int cornerWidth = elliptic ? width : lang::IntParam(e, 5, 0);
  const int cornerHeight = elliptic ? height : lang::IntParam(e, 6, 0);
  SetWindowSize(e, x + width, y + height);
  std::optional<QRegion> region;
  if (width > 0 && height > 0) {
    const QRect box(x, y, width, height);
    if (cornerWidth > 0 && cornerHeight > 0) {
      QPainterPath path;
      path.addRoundedRect(QRectF(box), std::min(cornerWidth, width) / 2.0, std::min(cornerHeight, height) / 2.0);
      region = QRegion(path.toFillPolygon().toPolygon(), Qt::WindingFill);
    } else {
      region = QRegion(box);
    }
  }
  // A region that cannot be made leaves the window rectangular.
  SetWindowShape(e, Addressed(e), region);
  EnsureWindowImage(e);
  return std::nullopt;
}

Result Elliptic(Engine& e) { return RoundShape(e, true); }
Result RoundRect(Engine& e) { return RoundShape(e, false); }

Result Polygon(Engine& e) {
  RegionFromBitmap(e, Addressed(e), {.arrayName = Param(e, 1)});
  EnsureWindowImage(e);
  return std::nullopt;
}

bool FileExists(const std::string& path) {
  std::error_code ignored;
  return !path.empty() && std::filesystem::is_regular_file(path, ignored);
}

// p1 bitmap, p2 show it (not "0"), p3 take its size (not "0"), p4 transparent colour.
Result LoadShape(Engine& e) {
  const std::string path = package::PathParam(e, 1);
  Image bitmap;
  std::string error;
  if (FileExists(path) && ReadBmpFile(path, bitmap, error)) {
    RegionFromBitmap(e, Addressed(e),
                     {&bitmap, 0, 0, bitmap.width(), bitmap.height(), 0, 0, lang::IntParam(e, 4, -1), ""});
    if (NotZeroParam(e, 3)) SetWindowSize(e, bitmap.width(), bitmap.height());
    if (NotZeroParam(e, 2)) {
      AddressedSlot(e).image.AssignPixels(bitmap);
      host::PaintWindow(e, Addressed(e));
    }
    AddressedForm(e).repaint();
  }
  EnsureWindowImage(e);
  return std::nullopt;
}

// Word 5 the image; p1-p4 its rectangle (the whole image by default), p5 and p6
// the offset in the window, p7 the transparent colour, p8 an array of points.
Result FromImage(Engine& e) {
  Image* image = ResolveImage(e, e.record.word(5));
  if (!image) {
    lang::ReportScriptError(e, kInvalidImageMessage);
    return std::nullopt;
  }
  RegionSource source{image,
                      lang::IntParam(e, 1, 0),
                      lang::IntParam(e, 2, 0),
                      lang::IntParam(e, 3, image->width()),
                      lang::IntParam(e, 4, image->height()),
                      lang::IntParam(e, 5, 0),
                      lang::IntParam(e, 6, 0),
                      lang::IntParam(e, 7, -1),
                      Param(e, 8)};
  RegionFromBitmap(e, Addressed(e), source);
  EnsureWindowImage(e);
  return std::nullopt;
}

constexpr lang::SubCommand kShapeWords[] = {
    {"elliptic", Elliptic},  // ellipse in a box
    {"rect", RoundRect},     // rectangle, corners optionally rounded
    {"polygon", Polygon},    // points of a script array
    {"load", LoadShape},     // opaque pixels of a bitmap file
    {"from", FromImage},     // opaque pixels of an image, plus a polygon
};

// p1 a ".bmp" or ".jpg" file into the window image; p2 paint it, p3 take its size.
Result ImageLoad(Engine& e) {
  EnsureWindowImage(e);
  const std::string path = package::PathParam(e, 1);
  const std::string extension = lang::AsciiLower(std::filesystem::path(path).extension().string());
  if (extension != ".bmp" && extension != ".jpg") {
    lang::ReportScriptError(e, "Image must be .bmp or .jpg file.");
    return std::nullopt;
  }
  if (!FileExists(path)) {
    lang::ReportScriptError(e, "Cannot find file ");
    return std::nullopt;
  }
  Image loaded;
  std::string error;
  const bool read = extension == ".bmp" ? ReadBmpFile(path, loaded, error) : ReadJpegFile(path, loaded, error);
  if (!read) return std::nullopt;  // an unreadable file leaves the window as it was
  loaded.SetFormat(24);
  AddressedSlot(e).image.AssignPixels(loaded);
  if (NotZeroParam(e, 3)) SetWindowSize(e, loaded.width(), loaded.height());
  if (NotZeroParam(e, 2)) host::PaintWindow(e, Addressed(e));
  return std::nullopt;
}

constexpr lang::SubCommand kImageWords[] = {
    {"load", ImageLoad},  // a picture file as the window image
};

Result Shape(Engine& e) { return lang::DispatchSubCommand(e, kShapeWords, 4); }
Result WindowImage(Engine& e) { return lang::DispatchSubCommand(e, kImageWords, 4); }

constexpr lang::SubCommand kShapeOperations[] = {
    {"shape", Shape},        // the window's outline
    {"image", WindowImage},  // the window image from a file
};

}  // namespace

std::span<const lang::SubCommand> ShapeOperations() { return kShapeOperations; }

}  // namespace gfx
