// How a window looks and is dressed: caption, icon, hint, native handle, border
// style and border icons, form style and staying on top.
#include <sys/stat.h>

#include <QIcon>

#include "gfx/WindowOperations.h"
#include "host/EngineUtilities.h"
#include "lang/Evaluator.h"
#include "lang/Interpreter.h"

namespace gfx {

using lang::Engine;
using lang::Result;

void ChangeWindowFlags(QWidget& form, Qt::WindowFlags flags) {
  if (form.windowFlags() == flags) return;
  bool shown = form.isVisible();
  QPoint place = form.pos();
  form.setWindowFlags(flags);  // hides the window
  form.move(place);
  if (shown) form.show();
}

void SetStayOnTop(QWidget& form, bool onTop) {
  if (!form.isWindow()) return;
  Qt::WindowFlags flags = form.windowFlags();
  flags.setFlag(Qt::WindowStaysOnTopHint, onTop);
  ChangeWindowFlags(form, flags);
}

namespace {

QString Text(const std::string& text) { return QString::fromLocal8Bit(text.c_str()); }

Result Title(Engine& e) {
  AddressedForm(e).setWindowTitle(Text(Param(e, 1)));
  return std::nullopt;
}

Result Icon(Engine& e) {
  if (std::optional<QIcon> icon = host::LoadIconFile(e, Param(e, 1))) AddressedForm(e).setWindowIcon(*icon);
  return std::nullopt;
}

// An empty hint text shows no hint.
Result Tooltip(Engine& e) {
  AddressedForm(e).setToolTip(Text(Param(e, 1)));
  return std::nullopt;
}

Result Handle(Engine& e) { return lang::IntegerText(static_cast<int64_t>(AddressedForm(e).winId())); }

// Frame decorations of each border style; the window type (normal, dialog, tool
// window) is kept as a tool window when the window has no task-bar button.
struct BorderStyle {
  char digit;
  Qt::WindowType type;  // Qt::Widget: keep the current type
  Qt::WindowFlags decorations;
};

constexpr Qt::WindowFlags kCaption = Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
constexpr Qt::WindowFlags kSizeButtons = Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint;

const BorderStyle kBorderStyles[] = {
    {'0', Qt::Dialog, kCaption | Qt::MSWindowsFixedSizeDialogHint},                 // dialog
    {'1', Qt::Widget, Qt::FramelessWindowHint},                                     // none
    {'2', Qt::Window, kCaption | kSizeButtons | Qt::MSWindowsFixedSizeDialogHint},  // single
    {'3', Qt::Window, kCaption | kSizeButtons},                                     // sizeable
    {'4', Qt::Tool, kCaption},                                                      // sizeable tool window
    {'5', Qt::Tool, kCaption | Qt::MSWindowsFixedSizeDialogHint},                   // tool window
};

constexpr Qt::WindowFlags kDecorationMask = Qt::FramelessWindowHint | Qt::CustomizeWindowHint | kCaption |
                                            kSizeButtons | Qt::WindowContextHelpButtonHint |
                                            Qt::MSWindowsFixedSizeDialogHint;

// Border style from the first character of p1 (anything else, an empty p1 too:
// none); the window follows its stored position when p1 begins with "1" or p2 is
// "1", and stops following otherwise.
Result BorderStyleOp(Engine& e) {
  const std::string& style = Param(e, 1);
  char digit = style.empty() ? '\0' : style[0];
  const BorderStyle* chosen = &kBorderStyles[1];
  for (const BorderStyle& row : kBorderStyles)
    if (row.digit == digit) chosen = &row;
  AddressedSlot(e).positionFollow = digit == '1' || lang::FlagParam(e, 2);
  QWidget& form = AddressedForm(e);
  if (!form.isWindow()) return std::nullopt;
  Qt::WindowFlags flags = form.windowFlags();
  Qt::WindowType type = form.windowType();
  if (chosen->type != Qt::Widget && type != Qt::Tool) type = chosen->type;
  if (chosen->type == Qt::Tool) type = Qt::Tool;
  flags = (flags & ~(kDecorationMask | Qt::WindowType_Mask)) | type | chosen->decorations;
  ChangeWindowFlags(form, flags);
  return std::nullopt;
}

// p1 system menu, p2 minimize box, p3 maximize box, p4 help button: each present
// exactly when its parameter is "1".
Result BorderIcon(Engine& e) {
  QWidget& form = AddressedForm(e);
  if (!form.isWindow()) return std::nullopt;
  Qt::WindowFlags flags = form.windowFlags() | Qt::CustomizeWindowHint;
  flags.setFlag(Qt::WindowSystemMenuHint, lang::FlagParam(e, 1));
  flags.setFlag(Qt::WindowCloseButtonHint, lang::FlagParam(e, 1));
  flags.setFlag(Qt::WindowMinimizeButtonHint, lang::FlagParam(e, 2));
  flags.setFlag(Qt::WindowMaximizeButtonHint, lang::FlagParam(e, 3));
  flags.setFlag(Qt::WindowContextHelpButtonHint, lang::FlagParam(e, 4));
  ChangeWindowFlags(form, flags);
  return std::nullopt;
}

constexpr int kFormStyleStayOnTop = 3;

Result FormStyle(Engine& e) {
  SetStayOnTop(AddressedForm(e), lang::IntParam(e, 1, 0) == kFormStyleStayOnTop);
  return std::nullopt;
}

// The stay-on-top state read back is the window's real one, whichever of
// "formstyle", "stayontop", "zorder" or "create" set it.
Result StayOnTop(Engine& e) {
  QWidget& form = AddressedForm(e);
  if (!Given(e, 1)) return lang::FlagText(form.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
  if (Param(e, 1)[0] == '1') SetStayOnTop(form, true);
  if (Param(e, 1)[0] == '0') SetStayOnTop(form, false);
  return std::nullopt;
}

constexpr lang::SubCommand kStyleOperations[] = {
    {"title", Title},               // caption
    {"icon", Icon},                 // icon from a file
    {"tooltip", Tooltip},           // hint text
    {"handle", Handle},             // native window handle
    {"borderstyle", BorderStyleOp}, // frame and position following
    {"bordericon", BorderIcon},     // caption buttons
    {"formstyle", FormStyle},       // 0 normal, 3 stay on top
    {"stayontop", StayOnTop},       // read or set staying on top
};

}  // namespace

std::span<const lang::SubCommand> StyleOperations() { return kStyleOperations; }

}  // namespace gfx
