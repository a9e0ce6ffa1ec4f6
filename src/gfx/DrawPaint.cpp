// "paint": copies a window image, whole or a rectangle of it, onto its window.
// The form paints from its window image (TrazIvorizWin::paintEvent), so showing a
// rectangle is repainting that rectangle of the form now.
#include <QRect>

#include "gfx/DrawCommand.h"
#include "host/TrazIvorizWin.h"
#include "host/WindowTable.h"
#include "lang/Evaluator.h"
#include "lang/Interpreter.h"

namespace gfx {

using lang::Engine;
using lang::Result;

namespace {

// Word 2 names the window again: "m..." is window 0, otherwise its integer value.
int PaintedWindow(Engine& e) {
  std::string_view word2 = e.record.word(2);
  if (!word2.empty() && word2[0] == 'm') return 0;
  return lang::EvaluateArithmetic(word2, -1);
}

Result Paint(Engine& e) {
  const int index = PaintedWindow(e);
  host::WindowTable& windows = host::Windows(e);
  if (index < 0 || index >= host::WindowTable::kSlots || !windows.Exists(index)) {
    lang::ReportScriptError(e, host::kInvalidWindowMessage);
    return std::string();
  }
  if (!Given(e, 1)) {
    host::PaintWindow(e, index);
    return std::string();
  }
  host::WindowSlot& slot = windows.at(index);
  const int32_t x = IntParam(e, 1, 0), y = IntParam(e, 2, 0);
  const int32_t w = IntParam(e, 3, slot.form->width() - x), h = IntParam(e, 4, slot.form->height() - y);
  const QRect shown(IntParam(e, 5, x), IntParam(e, 6, y), IntParam(e, 7, w), IntParam(e, 8, h));
  ++slot.imagePaints;
  if (shown.isEmpty()) return std::string();
  if (slot.form->isVisible())
    slot.form->repaint(shown);
  else
    slot.form->update(shown);
  return std::string();
}

constexpr lang::SubCommand kPaintSubCommands[] = {
    {"paint", Paint},  // window image onto the window
};

}  // namespace

std::span<const lang::SubCommand> PaintSubCommands() { return kPaintSubCommands; }

}  // namespace gfx
