// What the tree view and the input box share: the control a statement addresses,
// and the rows that set their border, background and text font and colour
// ("back" "border"/"color", "text" "color"/"size"/"font").
#pragma once
#include <QAbstractScrollArea>
#include <span>

#include "lang/CommandTable.h"
#include "lang/Engine.h"

namespace gfx {

struct ControlState : lang::SubsystemState {
  QAbstractScrollArea* control = nullptr;  // of the statement running now
  int window = -1;
};

ControlState& Controls(lang::Engine& engine);

// Resolves word 2 to a window and hands its control to `run`: a word that names no
// window is reported ("The window index is invalid.") and yields nothing.
lang::Result WithControl(lang::Engine& e, QAbstractScrollArea* (*control)(lang::Engine&, int window),
                         lang::Result (*run)(lang::Engine&));

// "back" rows (word 4): "border" p1 flag, "color" p1 colour.
std::span<const lang::SubCommand> BackRows();
// "text" rows shared by both controls (word 4): "color", "size" (points), "font" (name).
std::span<const lang::SubCommand> TextLookRows();

// p1 flag: the selection is not marked while the control has no focus (else it stays
// marked as when it has).
lang::Result HideSelection(lang::Engine& e);

// A colour value of scripts (0x00BBGGRR) as Qt's.
QColor ScriptColour(int64_t value);

}  // namespace gfx
