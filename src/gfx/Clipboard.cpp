// The clipboard, reached through the system command: "system" "clipboard" with
// word 3 "clear", "get" or "set" and word 4 "format", "text" or "image". It lives
// beside the draw command because its pictures are the draw command's images; it
// joins "system" by extending that command's sub-commands.
#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>
#include <cstring>

#include "gfx/ClipboardCommand.h"
#include "gfx/DrawCommand.h"
#include "host/QtImageView.h"
#include "lang/CommandTable.h"
#include "lang/Interpreter.h"
#include "lang/Params.h"

namespace gfx {

using lang::Engine;
using lang::Result;

namespace {

// The longest text "get" "text" hands a script.
constexpr qsizetype kMaxClipboardText = 255999;

QClipboard* Board() { return QGuiApplication::clipboard(); }

// p1 as an image, or null after reporting "Invalid image.".
Image* AddressedImage(Engine& e) {
  Image* image = ResolveImage(e, lang::Param(e, 1));
  if (!image) lang::ReportScriptError(e, kInvalidImageMessage);
  return image;
}

Result Clear(Engine&) {
  Board()->clear();
  return std::string();
}

// A picture before text, as programs that offer both mean the picture.
Result GetFormat(Engine&) {
  const QMimeData* data = Board()->mimeData();
  if (data && data->hasImage()) return std::string("bitmap");
  if (data && data->hasText()) return std::string("text");
  return std::string("unknown");
}

Result GetText(Engine&) {
  QString text = Board()->text();
  if (text.size() > kMaxClipboardText) text.truncate(kMaxClipboardText);
  return text.toLocal8Bit().toStdString();
}

// The image takes the clipboard's picture, size and pixels, at 24 bits. A picture
// past the image limits leaves the image as it was and is reported.
Result GetImage(Engine& e) {
  Image* image = AddressedImage(e);
  if (!image) return std::string();
  const QImage picture = Board()->image();
  if (picture.isNull()) return std::string();
  if (!FitsLimits(picture.width(), picture.height(), 24)) {
    lang::ReportScriptError(e, "The clipboard picture is too large for an image.");
    return std::string();
  }
  const QImage rows = picture.convertToFormat(QImage::Format_BGR888);
  Image taken(rows.width(), rows.height(), 24);
  if (!taken.ok() || rows.isNull()) {
    lang::ReportScriptError(e, "The clipboard picture is too large for an image.");
    return std::string();
  }
  const size_t rowBytes = static_cast<size_t>(rows.width()) * 3;
  for (int y = 0; y < rows.height(); ++y) std::memcpy(taken.Row(y), rows.constScanLine(y), rowBytes);
  image->AssignPixels(taken);
  return std::string();
}

Result SetText(Engine& e) {
  Board()->setText(QString::fromLocal8Bit(lang::Param(e, 1).c_str()));
  return std::string();
}

Result SetImage(Engine& e) {
  Image* image = AddressedImage(e);
  if (!image) return std::string();
  // A copy: the clipboard keeps the picture after the image changes or goes.
  Board()->setImage(host::ShowableImage(*image).copy());
  return std::string();
}

constexpr lang::SubCommand kGetWords[] = {
    {"format", GetFormat},  // "bitmap", "text" or "unknown"
    {"text", GetText},      // the clipboard's text
    {"image", GetImage},    // p1 image takes the clipboard's picture
};
constexpr lang::SubCommand kSetWords[] = {
    {"text", SetText},    // p1 text onto the clipboard
    {"image", SetImage},  // p1 image's picture onto the clipboard
};

Result Get(Engine& e) { return lang::DispatchSubCommand(e, kGetWords, 4); }
Result Set(Engine& e) { return lang::DispatchSubCommand(e, kSetWords, 4); }

constexpr lang::SubCommand kClipboardWords[] = {
    {"clear", Clear},  // empties the clipboard
    {"get", Get},
    {"set", Set},
};

Result ClipboardStatement(Engine& e) { return lang::DispatchSubCommand(e, kClipboardWords, 3); }

constexpr lang::SubCommand kSystemRows[] = {{"clipboard", ClipboardStatement}};

}  // namespace

void OpenClipboard(lang::Engine& engine) { engine.commands.Extend("system", kSystemRows); }

}  // namespace gfx
