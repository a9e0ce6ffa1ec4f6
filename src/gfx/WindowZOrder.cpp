// The stacking order of windows: "zorder" with its place words and flags,
// "zinsertafter", "setforegroundwindow", "bringtofront" and "sendtoback".
//
// Place words of "zorder" (p1):
//   "top"        top of its band (stay-on-top windows stay above the others)
//   "bottom"     below every window
//   "topmost"    stays on top from now on, and goes to the top
//   "notopmost"  no longer stays on top, and goes to the top of the normal windows
//   other text   below every window, as "bottom"
// Flags p2-p9 as the window manager's placing call knows them; those that matter
// here: p5 not "0" keeps the activation as it is (else the window is activated),
// p6 "1" leaves the order alone, p8 "1" shows the window, p8 not "1" with p9 "0"
// hides it. p2, p3, p4 and p7 have no effect on this platform.
#include <QApplication>

#include "gfx/WindowOperations.h"
#include "lang/Evaluator.h"

namespace gfx {

using lang::Engine;
using lang::Result;

namespace {

void Top(QWidget& form) { form.raise(); }
void Bottom(QWidget& form) { form.lower(); }
void Topmost(QWidget& form) {
  SetStayOnTop(form, true);
  form.raise();
}
void NoTopmost(QWidget& form) {
  SetStayOnTop(form, false);
  form.raise();
}

struct Place {
  std::string_view word;
  void (*place)(QWidget&);
};

constexpr Place kPlaces[] = {
    {"top", Top}, {"bottom", Bottom}, {"topmost", Topmost}, {"notopmost", NoTopmost}};

Result ZOrder(Engine& e) {
  QWidget& form = AddressedForm(e);
  if (!lang::FlagParam(e, 6)) {
    void (*place)(QWidget&) = Bottom;
    for (const Place& row : kPlaces)
      if (row.word == Param(e, 1)) place = row.place;
    place(form);
  }
  bool show = lang::FlagParam(e, 8);
  if (show) form.show();
  if (!show && !lang::NotZeroParam(e, 9)) form.hide();
  if (!lang::NotZeroParam(e, 5) && form.isVisible()) form.activateWindow();
  return std::nullopt;
}

// Puts this window just below the window whose caption is p1 (an engine window;
// another window of the same caption when this one has it too). Top-level
// windows only know "raise", so both go to the top: the found one above this one.
Result ZInsertAfter(Engine& e) {
  QWidget& form = AddressedForm(e);
  QString title = QString::fromLocal8Bit(Param(e, 1).c_str());
  QWidget* found = nullptr;
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    if (widget->windowTitle() != title) continue;
    if (!found || found == &form) found = widget;
  }
  if (!found) return lang::FlagText(false);
  if (found == &form) return lang::FlagText(true);
  if (!form.isWindow() && form.parentWidget() == found->parentWidget()) {
    form.stackUnder(found);
  } else {
    form.raise();
    found->raise();
  }
  return lang::FlagText(true);
}

Result SetForegroundWindow(Engine& e) {
  QWidget& form = AddressedForm(e);
  form.raise();
  form.activateWindow();
  return std::nullopt;
}

Result BringToFront(Engine& e) {
  AddressedForm(e).raise();
  return std::nullopt;
}

Result SendToBack(Engine& e) {
  AddressedForm(e).lower();
  return std::nullopt;
}

constexpr lang::SubCommand kZOrderOperations[] = {
    {"zorder", ZOrder},                             // place word and flags
    {"zinsertafter", ZInsertAfter},                 // below a window found by caption
    {"setforegroundwindow", SetForegroundWindow},   // activate and raise
    {"bringtofront", BringToFront},                 // top, not activated
    {"sendtoback", SendToBack},                     // bottom
};

}  // namespace

std::span<const lang::SubCommand> ZOrderOperations() { return kZOrderOperations; }

}  // namespace gfx
