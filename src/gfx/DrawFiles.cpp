// The draw sub-commands "load" and "save": BMP, JPEG and icon files into the
// current image, and the image out to BMP (at a chosen depth) or JPEG (quality,
// greyscale). Paths are script paths (see package/ScriptPath.h); extensions are
// compared without regard to case.
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "gfx/DrawCommand.h"
#include "gfx/TextDrawing.h"
#include "gfx/image/BmpCodec.h"
#include "gfx/image/IconCodec.h"
#include "gfx/image/JpegCodec.h"
#include "gfx/image/RasterCopy.h"
#include "lang/Evaluator.h"
#include "lang/Interpreter.h"
#include "lang/TextOps.h"
#include "package/ScriptPath.h"

namespace gfx {

using lang::Engine;
using lang::Result;


namespace {

constexpr char kNotFound[] = "Image cannot be found : ";
constexpr char kNotLoaded[] = "The image has not been loaded, probably because used by another application.";
// How long "save" waits for a written file to become readable.
constexpr auto kReadableWait = std::chrono::seconds(2);

// The extension with its dot, lower-cased ("" when the name has none).
std::string Extension(const std::string& path) {
  const std::string name = std::filesystem::path(path).filename().string();
  const size_t dot = name.rfind('.');
  return dot == std::string::npos ? std::string() : lang::AsciiLower(std::string_view(name).substr(dot));
}

bool FileExists(const std::string& path) {
  std::error_code ignored;
  return !path.empty() && std::filesystem::is_regular_file(path, ignored);
}

Result NotFound(Engine& e) {
  lang::ReportScriptError(e, kNotFound + Param(e, 1));
  return std::nullopt;
}

// ".ico": the icon at the asked size (32 by 32 by default) laid over the image
// at (p2, p3) without growing it; the result is its width.
Result LoadIcon(Engine& e, const std::string& path) {
  IconPicture icon;
  std::string error;
  if (!ReadIconFile(path, IntParam(e, 4, 32), IntParam(e, 5, 32), icon, error)) {
    lang::ReportScriptError(e, kNotLoaded + Param(e, 1));
    return std::nullopt;
  }
  DrawIcon(Current(e), icon, IntParam(e, 2, 0), IntParam(e, 3, 0));
  return lang::IntegerText(icon.width());
}

// p1 file, p2 x, p3 y, p4 and p5 the icon size.
Result Load(Engine& e) {
  const std::string path = package::PathParam(e, 1);
  const std::string extension = Extension(path);
  const bool picture = extension == ".bmp" || extension == ".jpg";
  if (path.empty() || ((picture || extension == ".ico") && !FileExists(path))) return NotFound(e);
  if (extension == ".ico") return LoadIcon(e, path);

  Image loaded;  // another extension reads nothing: a 0 by 0 picture
  std::string error;
  bool read = true;
  if (extension == ".bmp") read = ReadBmpFile(path, loaded, error);
  if (extension == ".jpg") read = ReadJpegFile(path, loaded, error, {.bestQuality = true});
  if (!read) {
    lang::ReportScriptError(e, kNotLoaded + Param(e, 1));
    return std::nullopt;
  }
  loaded.SetFormat(24);
  Image& image = Current(e);
  const int32_t x = IntParam(e, 2, 0), y = IntParam(e, 3, 0);
  image.GrowTo(int64_t{x} + loaded.width(), int64_t{y} + loaded.height());
  if (!loaded.empty()) PlainCopy(loaded, Rect{0, 0, loaded.width(), loaded.height()}, image, x, y);
  image.SetFormat(24);
  return lang::IntegerText(loaded.width()) + "^^" + lang::IntegerText(loaded.height());
}

// Waits, a bounded time, until the file can be opened for reading.
void WaitUntilReadable(const std::string& path) {
  const auto until = std::chrono::steady_clock::now() + kReadableWait;
  while (!std::ifstream(path, std::ios::binary) && std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
}

// ".bmp": a copy at 32 bits, or in the image's own format with p2 "high"; a
// depth in p2 then sets that format.
bool SaveBmp(Engine& e, const std::string& path) {
  Image copy;
  copy.AssignPixels(Current(e));
  if (Param(e, 2) != "high") copy.SetFormat(32);
  const int32_t depth = IntParam(e, 2, 0);
  if (IsPixelFormat(depth)) copy.SetFormat(depth);
  if (!WriteBmpFile(path, copy)) {
    lang::ReportScriptError(e, "Cannot create file " + path);
    return false;
  }
  return true;
}

// p1 file; for a BMP p2 the depth, for a JPEG p2 the quality (80, low 8 bits, 0
// taken as 1) and p3 the greyscale flag.
Result Save(Engine& e) {
  const std::string path = package::PathParam(e, 1);
  const std::string extension = Extension(path);
  if (extension == ".bmp") {
    if (!SaveBmp(e, path)) return std::nullopt;
  } else if (extension == ".jpg") {
    JpegWriteOptions options;
    options.quality = IntParam(e, 2, 80) & 0xFF;
    if (options.quality == 0) options.quality = 1;
    if (Given(e, 3)) options.greyscale = Param(e, 3).starts_with("1");
    std::string error;
    if (!WriteJpegFile(path, Current(e), options, error)) return std::string("toolarge");
  } else {
    return std::nullopt;  // nothing written
  }
  WaitUntilReadable(path);
  return std::string("success");
}

constexpr lang::SubCommand kFileSubCommands[] = {
    {"load", Load},  // BMP, JPEG or icon file into the image
    {"save", Save},  // the image to a BMP or JPEG file
};

}  // namespace

void AddTextAndFileSubCommands() {
  AddDrawSubCommands(TextSubCommands());
  AddDrawSubCommands(kFileSubCommands);
}

}  // namespace gfx
