// The draw sub-commands "load" and "save": BMP, JPEG, icon, PNG, GIF and WebP
// files into the current image, and the image out to BMP (at a chosen depth),
// JPEG (quality, greyscale) or PNG. Paths are script paths (see package/ScriptPath.h); extensions are
// compared without regard to case.
//
// Scripts see the fixed messages and results; the reader's or writer's own reason
// ("unsupported BMP depth", "cannot create /x/a.bmp: No such file or directory")
// goes with the report to the host, which shows it to authors with the script's
// file and line.
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "gfx/DrawCommand.h"
#include "gfx/QtPictureFiles.h"
#include "gfx/QtPngPicture.h"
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
constexpr char kNotSaved[] = "Image cannot be saved in this format : ";
constexpr char kCannotCreate[] = "Cannot create file ";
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

Result NotLoaded(Engine& e, const std::string& reason) {
  lang::ReportScriptError(e, kNotLoaded + Param(e, 1), reason);
  return std::nullopt;
}

// ".ico": the icon at the asked size (32 by 32 by default; 0 or less keeps the
// picture's own) laid over the image at (p2, p3) without growing it; the result
// is its width. Only the part that lands on the image is scaled.
Result LoadIcon(Engine& e, const std::string& path) {
  const int32_t width = IntParam(e, 4, 32), height = IntParam(e, 5, 32);
  IconPicture icon;
  std::string error;
  if (!ReadIconFile(path, width, height, icon, error, DecodePngPicture)) return NotLoaded(e, error);
  DrawIcon(Current(e), icon, IntParam(e, 2, 0), IntParam(e, 3, 0), width, height);
  return lang::IntegerText(width > 0 ? width : icon.width());
}

// p1 file, p2 x, p3 y, p4 and p5 the icon size.
Result Load(Engine& e) {
  const std::string path = package::PathParam(e, 1);
  const std::string extension = Extension(path);
  const bool picture = extension == ".bmp" || extension == ".jpg" || IsQtPictureExtension(extension);
  if (path.empty() || ((picture || extension == ".ico") && !FileExists(path))) return NotFound(e);
  if (extension == ".ico") return LoadIcon(e, path);

  Image loaded;  // another extension reads nothing: a 0 by 0 picture
  std::string error;
  bool read = true;
  if (extension == ".bmp") read = ReadBmpFile(path, loaded, error);
  if (extension == ".jpg") read = ReadJpegFile(path, loaded, error, {.bestQuality = true});
  if (IsQtPictureExtension(extension)) read = ReadQtPicture(path, extension, loaded, error);
  if (!read) return NotLoaded(e, error);
  // Everything that could fail is checked before the image changes: a picture
  // that cannot be placed is an error, never a size reported over nothing drawn.
  if (!loaded.SetFormat(24)) return NotLoaded(e, "the picture is too large at 24 bits per pixel");
  Image& image = Current(e);
  const int32_t x = IntParam(e, 2, 0), y = IntParam(e, 3, 0);
  const int64_t right = std::max<int64_t>(image.width(), int64_t{x} + loaded.width());
  const int64_t bottom = std::max<int64_t>(image.height(), int64_t{y} + loaded.height());
  if (!FitsLimits(right, bottom, 24) || !image.GrowTo(right, bottom))
    return NotLoaded(e, "the image cannot grow to " + std::to_string(right) + " by " + std::to_string(bottom) +
                            " pixels to hold the picture");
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
// depth in p2 then sets that format. A file that cannot be written abandons the
// statement as an exception.
bool SaveBmp(Engine& e, const std::string& path) {
  Image copy;
  copy.AssignPixels(Current(e));
  std::string error;
  if (Param(e, 2) != "high" && !copy.SetFormat(32)) error = "the image is too large at 32 bits per pixel";
  const int32_t depth = IntParam(e, 2, 0);
  if (error.empty() && IsPixelFormat(depth) && !copy.SetFormat(depth))
    error = "the image is too large at " + std::to_string(depth) + " bits per pixel";
  if (error.empty() && WriteBmpFile(path, copy, error)) return true;
  lang::RaiseScriptException(e, kCannotCreate + Param(e, 1), error);
  return false;
}

// ".jpg": the quality is p2 (80) reduced to its low 8 bits, 0 taken as 1; p3,
// when given, the greyscale flag. A file that cannot be written gives "toolarge".
bool SaveJpeg(Engine& e, const std::string& path) {
  JpegWriteOptions options;
  options.quality = IntParam(e, 2, 80) & 0xFF;
  if (options.quality == 0) options.quality = 1;
  if (Given(e, 3)) options.greyscale = Param(e, 3).starts_with("1");
  std::string error;
  if (WriteJpegFile(path, Current(e), options, error)) return true;
  lang::ReportScriptNote(e, "JPEG file not written: " + path, error);
  return false;
}

// ".png": the image's own colours; a file that cannot be written is reported as
// a file that cannot be created.
bool SavePng(Engine& e, const std::string& path) {
  std::string error;
  if (WritePngFile(path, Current(e), error)) return true;
  lang::RaiseScriptException(e, kCannotCreate + Param(e, 1), error);
  return false;
}

// p1 file; p2 and p3 as the format takes them. Another extension writes
// nothing and is reported.
Result Save(Engine& e) {
  const std::string path = package::PathParam(e, 1);
  const std::string extension = Extension(path);
  if (extension == ".bmp") {
    if (!SaveBmp(e, path)) return std::nullopt;
  } else if (extension == ".jpg") {
    if (!SaveJpeg(e, path)) return std::string("toolarge");
  } else if (extension == kPngExtension) {
    if (!SavePng(e, path)) return std::nullopt;
  } else {
    lang::ReportScriptError(e, kNotSaved + Param(e, 1), "only .bmp, .jpg and .png files are written");
    return std::nullopt;
  }
  WaitUntilReadable(path);
  return std::string("success");
}

constexpr lang::SubCommand kFileSubCommands[] = {
    {"load", Load},  // BMP, JPEG, icon, PNG, GIF or WebP file into the image
    {"save", Save},  // the image to a BMP, JPEG or PNG file
};

}  // namespace

void OpenDrawTextAndFiles(lang::Engine& engine) {
  engine.commands.Extend("draw", TextSubCommands());
  engine.commands.Extend("draw", kFileSubCommands);
}

}  // namespace gfx
