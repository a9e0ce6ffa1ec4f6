// The rows the tree view and the input box share (see ControlLook.h).
#include "gfx/ControlLook.h"

#include <QFrame>
#include <QPalette>

#include "gfx/image/Colour.h"
#include "host/WindowTable.h"
#include "lang/Interpreter.h"
#include "lang/Params.h"

namespace gfx {

using lang::Engine;
using lang::Result;

namespace {

// Dereferences the control that WithControl stored for the running statement, so every row below
// must be reached through WithControl or the pointer is still null.
QAbstractScrollArea& Addressed(Engine& e) { return *Controls(e).control; }

Result Border(Engine& e) {
  // A true p1 flag gives a one-line box frame; false or absent removes the frame.
  Addressed(e).setFrameShape(lang::FlagParam(e, 1) ? QFrame::Box : QFrame::NoFrame);
  return std::nullopt;
}

// Works on a copy of the palette and sets it back, because the control's palette is changed only
// through setPalette; the role is set for every colour group, focused or not.
void SetColour(Engine& e, QPalette::ColorRole role) {
  QAbstractScrollArea& control = Addressed(e);
  QPalette palette = control.palette();
  palette.setColor(role, ScriptColour(lang::IntParam(e, 1, 0)));
  control.setPalette(palette);
}

Result BackColour(Engine& e) {
  SetColour(e, QPalette::Base);
  return std::nullopt;
}

Result TextColour(Engine& e) {
  SetColour(e, QPalette::Text);
  return std::nullopt;
}

// Sizes below 1 point are not a font size: nothing changes.
Result TextSize(Engine& e) {
  const int points = lang::IntParam(e, 1, 0);
  // Sizes above 1000 points are also ignored, so for example 0 and 1001 leave the font unchanged.
  if (points < 1 || points > 1000) return std::nullopt;
  QAbstractScrollArea& control = Addressed(e);
  QFont font = control.font();
  font.setPointSize(points);
  control.setFont(font);
  return std::nullopt;
}

Result TextFont(Engine& e) {
  QAbstractScrollArea& control = Addressed(e);
  QFont font = control.font();
  // The parameter's bytes are decoded in the local 8-bit encoding to form the family name.
  font.setFamily(QString::fromLocal8Bit(lang::Param(e, 1).c_str()));
  control.setFont(font);
  return std::nullopt;
}

constexpr lang::SubCommand kBackRows[] = {
    {"border", Border},      // p1: a single line round the control, or none
    {"color", BackColour},   // p1: the background
};

constexpr lang::SubCommand kTextLookRows[] = {
    {"color", TextColour},  // p1: the text's colour
    {"size", TextSize},     // p1: points
    {"font", TextFont},     // p1: font name
};

}  // namespace

ControlState& Controls(Engine& engine) { return engine.State<ControlState>(); }

Result WithControl(Engine& e, QAbstractScrollArea* (*control)(Engine&, int), Result (*run)(Engine&)) {
  // Word 2 is the window reference; a negative result means it named no window.
  const int window = host::ResolveWindowReference(e, e.record.word(2));
  if (window < 0) {
    lang::ReportScriptError(e, host::kInvalidWindowMessage);
    return std::nullopt;
  }
  ControlState& state = Controls(e);
  // The state is filled before `run` so that Addressed and the rows see this statement's control.
  state.window = window;
  state.control = control(e, window);
  return run(e);
}

Result HideSelection(Engine& e) {
  QAbstractScrollArea& control = Addressed(e);
  QPalette palette = control.palette();
  const bool hide = lang::FlagParam(e, 1);
  // When hiding, the unfocused selection takes the focused background and text colours, so it
  // looks like unselected text.
  palette.setColor(QPalette::Inactive, QPalette::Highlight,
                   palette.color(QPalette::Active, hide ? QPalette::Base : QPalette::Highlight));
  palette.setColor(QPalette::Inactive, QPalette::HighlightedText,
                   palette.color(QPalette::Active, hide ? QPalette::Text : QPalette::HighlightedText));
  control.setPalette(palette);
  return std::nullopt;
}

std::span<const lang::SubCommand> BackRows() { return kBackRows; }
std::span<const lang::SubCommand> TextLookRows() { return kTextLookRows; }

QColor ScriptColour(int64_t value) {
  // By the 0x00BBGGRR layout, 0x0000FF gives red 255, green 0, blue 0.
  const Colour colour = static_cast<Colour>(value);
  return QColor(RedOf(colour), GreenOf(colour), BlueOf(colour));
}

}  // namespace gfx
