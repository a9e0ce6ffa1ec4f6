// The inputbox command: the input box of a script window (word 2 the window), a
// multi-line text box shown, placed, styled, filled and read, its selection and
// clipboard operations; "inputbox" "caret" gives the caret's position. Positions
// count a line break as two characters (CR LF), as the text the box gives has them.
// Unknown words go to the user-function fallback.
#include <QApplication>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>

#include "gfx/ControlCommands.h"
#include "gfx/ControlLook.h"
#include "host/TrazIvorizWin.h"
#include "host/WindowTable.h"
#include "lang/Interpreter.h"
#include "lang/Params.h"
#include "lang/TextOps.h"

namespace gfx {

using lang::Engine;
using lang::FlagParam;
using lang::IntParam;
using lang::Param;
using lang::Result;

namespace {

QPlainTextEdit& Box(Engine& e) { return *static_cast<QPlainTextEdit*>(Controls(e).control); }

QAbstractScrollArea* BoxOf(Engine& e, int window) { return host::Windows(e).at(window).form->Memo(); }

Result Nothing() { return std::nullopt; }

// ---- texts and positions as scripts see them (line breaks are CR LF) ------------------

QString FromScript(const std::string& text) {
  QString qtext = QString::fromLocal8Bit(text.c_str());
  qtext.replace(QLatin1String("\r\n"), QLatin1String("\n"));
  return qtext;
}

std::string ToScript(QString text) {
  text.replace(u'\n', QLatin1String("\r\n"));
  return text.toLocal8Bit().toStdString();
}

// A position in the box's document from a script's, which counts each line break
// twice; a position past the end is the end.
int DocumentPosition(const QTextDocument& document, int64_t scriptPosition) {
  if (scriptPosition <= 0) return 0;
  // The last block whose start, as a script counts it, is at or before the position.
  int low = 0, high = document.blockCount() - 1;
  while (low < high) {
    const int middle = (low + high + 1) / 2;
    if (document.findBlockByNumber(middle).position() + 2 * middle - middle <= scriptPosition)
      low = middle;
    else
      high = middle - 1;
  }
  const QTextBlock block = document.findBlockByNumber(low);
  const int64_t within = scriptPosition - (block.position() + low);
  const int64_t end = block.length() - 1;  // the block's text, without its break
  return block.position() + static_cast<int>(within < end ? within : end);
}

int64_t ScriptPosition(const QTextDocument& document, int position) {
  return position + document.findBlock(position).blockNumber();
}

// ---- the caret ------------------------------------------------------------------------

// Where the caret of the focused text control is, in that control's coordinates.
QPoint CaretPosition() {
  QWidget* focus = QApplication::focusWidget();
  if (!focus) return QPoint();
  if (auto* box = qobject_cast<QPlainTextEdit*>(focus)) return box->cursorRect().topLeft();
  return focus->inputMethodQuery(Qt::ImCursorRectangle).toRect().topLeft();
}

Result CaretX(Engine&) { return lang::IntegerText(CaretPosition().x()); }
Result CaretY(Engine&) { return lang::IntegerText(CaretPosition().y()); }

constexpr lang::SubCommand kCaretWords[] = {
    {"x", CaretX},
    {"y", CaretY},
};

// ---- behaviour ------------------------------------------------------------------------

Result WordWrap(Engine& e) {
  Box(e).setLineWrapMode(FlagParam(e, 1) ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
  return Nothing();
}

// Return and Enter start a new line, or are left to the window's key handling.
Result WantReturns(Engine& e) {
  Box(e).setProperty(host::kWantReturnsProperty, FlagParam(e, 1));
  return Nothing();
}

Result MultiLines(Engine& e) {
  WantReturns(e);
  return WordWrap(e);
}

// Tab puts a tab into the text, or moves on (a script window has no further stop).
Result WantTabs(Engine& e) {
  Box(e).setTabChangesFocus(!FlagParam(e, 1));
  return Nothing();
}

// Texts are kept in the user's character set; the flag is kept for the script.
Result OemConvert(Engine& e) {
  Box(e).setProperty("razivorizOemConvert", FlagParam(e, 1));
  return Nothing();
}

Result Editable(Engine& e) {
  Box(e).setEnabled(FlagParam(e, 1));
  return Nothing();
}

Result Visible(Engine& e) {
  Box(e).setVisible(FlagParam(e, 1));
  return Nothing();
}

// Hidden, moved (and sized when p3 is given), shown.
Result Pos(Engine& e) {
  QPlainTextEdit& box = Box(e);
  box.hide();
  QRect geometry = box.geometry();
  geometry.moveTo(IntParam(e, 1, 0), IntParam(e, 2, 0));
  if (lang::Given(e, 3)) geometry.setSize(QSize(IntParam(e, 3, geometry.width()), IntParam(e, 4, geometry.height())));
  box.setGeometry(geometry);
  box.show();
  return Nothing();
}

// Only while the window shows: enabled, shown and given the keyboard focus.
Result SetFocus(Engine& e) {
  QPlainTextEdit& box = Box(e);
  if (!host::Windows(e).at(Controls(e).window).form->isVisible()) return Nothing();
  box.setEnabled(true);
  box.show();
  box.setFocus(Qt::OtherFocusReason);
  return Nothing();
}

// p1 "0" no scroll bars, "1" a vertical one, "both" both.
Result ScrollBarVisible(Engine& e) {
  QPlainTextEdit& box = Box(e);
  const std::string& which = Param(e, 1);
  const bool vertical = which == "1" || which == "both";
  box.setVerticalScrollBarPolicy(vertical ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
  box.setHorizontalScrollBarPolicy(which == "both" ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
  return Nothing();
}

constexpr lang::SubCommand kScrollBarWords[] = {{"visible", ScrollBarVisible}};
Result ScrollBar(Engine& e) { return lang::DispatchSubCommand(e, kScrollBarWords, 4); }

// ---- selection and clipboard ------------------------------------------------------------

void SelectRange(QPlainTextEdit& box, int64_t start, int64_t length) {
  const QTextDocument& document = *box.document();
  QTextCursor cursor = box.textCursor();
  const int from = DocumentPosition(document, start);
  cursor.setPosition(from);
  cursor.setPosition(DocumentPosition(document, start + (length > 0 ? length : 0)), QTextCursor::KeepAnchor);
  box.setTextCursor(cursor);
}

Result Select(Engine& e) {
  SelectRange(Box(e), IntParam(e, 1, 0), IntParam(e, 2, 0));
  return Nothing();
}

Result Cut(Engine& e) {
  Box(e).cut();
  return Nothing();
}
Result Copy(Engine& e) {
  Box(e).copy();
  return Nothing();
}
Result Paste(Engine& e) {
  Box(e).paste();
  return Nothing();
}
Result CanUndo(Engine& e) { return lang::FlagText(Box(e).document()->isUndoAvailable()); }
Result Undo(Engine& e) {
  Box(e).undo();
  return Nothing();
}

int64_t SelectionStart(QPlainTextEdit& box) {
  return ScriptPosition(*box.document(), box.textCursor().selectionStart());
}
int64_t SelectionLength(QPlainTextEdit& box) {
  const QTextCursor cursor = box.textCursor();
  return ScriptPosition(*box.document(), cursor.selectionEnd()) - SelectionStart(box);
}

// p1 empty: the selection's start; else the selection starts there (its length kept).
Result SelectionStartRow(Engine& e) {
  QPlainTextEdit& box = Box(e);
  if (!lang::Given(e, 1)) return lang::IntegerText(SelectionStart(box));
  SelectRange(box, IntParam(e, 1, 0), SelectionLength(box));
  return Nothing();
}

Result SelectionLengthRow(Engine& e) {
  QPlainTextEdit& box = Box(e);
  if (!lang::Given(e, 1)) return lang::IntegerText(SelectionLength(box));
  SelectRange(box, SelectionStart(box), IntParam(e, 1, 0));
  return Nothing();
}

// p1 empty: the selected text; else p1 takes the selection's place.
Result SelectionText(Engine& e) {
  QPlainTextEdit& box = Box(e);
  QTextCursor cursor = box.textCursor();
  if (!lang::Given(e, 1)) return ToScript(cursor.selectedText().replace(QChar::ParagraphSeparator, u'\n'));
  cursor.insertText(FromScript(Param(e, 1)));
  box.setTextCursor(cursor);
  return Nothing();
}

Result SelectionClear(Engine& e) {
  QTextCursor cursor = Box(e).textCursor();
  cursor.removeSelectedText();
  Box(e).setTextCursor(cursor);
  return Nothing();
}

constexpr lang::SubCommand kSelectionWords[] = {
    {"start", SelectionStartRow},  // get or set
    {"len", SelectionLengthRow},   // get or set
    {"text", SelectionText},       // get or replace
    {"clear", SelectionClear},     // delete the selected text
    {"hide", HideSelection},       // p1: unmarked without the focus
};

Result SelectionRow(Engine& e) { return lang::DispatchSubCommand(e, kSelectionWords, 4); }

// ---- the text -------------------------------------------------------------------------

// p1 the whole text; with word 5 "list" every "^^" is a line break.
Result TextSet(Engine& e) {
  std::string text = Param(e, 1);
  if (e.record.word(5) == "list") text = *lang::ReplaceText(text, "^^", "\r\n", true, true);
  Box(e).setPlainText(FromScript(text));
  return Nothing();
}

// One tab stop every p1 dialog units (8), a quarter of the font's average width each.
Result TextTabStops(Engine& e) {
  QPlainTextEdit& box = Box(e);
  int64_t units = IntParam(e, 1, 8);
  if (units < 0 || units > 10000) return Nothing();
  box.setTabStopDistance(static_cast<double>(units) * box.fontMetrics().averageCharWidth() / 4.0);
  return Nothing();
}

// The whole text; with word 5 "list" each line break is "^^".
Result TextGet(Engine& e) {
  std::string text = ToScript(Box(e).toPlainText());
  if (e.record.word(5) != "list") return text;
  std::string list;
  list.reserve(text.size());
  for (char c : text) {
    if (c == '\r')
      list += "^^";
    else if (c != '\n')
      list += c;
  }
  return list;
}

Result Text(Engine& e) {
  static const std::vector<lang::SubCommand> rows = [] {
    std::vector<lang::SubCommand> joined(TextLookRows().begin(), TextLookRows().end());
    joined.push_back({"tabsstops", TextTabStops});  // p1: dialog units between stops
    joined.push_back({"set", TextSet});              // p1: the whole text
    return joined;
  }();
  if (const lang::SubCommand* row = lang::FindRow(rows, e.record.word(4))) return row->handler(e);
  return TextGet(e);  // any other word reads the text
}

Result Back(Engine& e) { return lang::DispatchSubCommand(e, BackRows(), 4); }

constexpr lang::SubCommand kBoxWords[] = {
    {"multilines", MultiLines},
    {"wordwrap", WordWrap},
    {"wantreturns", WantReturns},
    {"wanttabs", WantTabs},
    {"oemconvert", OemConvert},
    {"select", Select},
    {"cut", Cut},
    {"copy", Copy},
    {"paste", Paste},
    {"canundo", CanUndo},
    {"undo", Undo},
    {"selection", SelectionRow},  // "start", "len", "text", "clear", "hide"
    {"visible", Visible},
    {"pos", Pos},
    {"editable", Editable},
    {"back", Back},  // "border", "color"
    {"text", Text},  // "color", "size", "font", "tabsstops", "set", else read
    {"setfocus", SetFocus},
    {"scrollbar", ScrollBar},  // "visible"
};

Result RunBoxOperation(Engine& e) { return lang::DispatchSubCommand(e, kBoxWords, 3); }

Result InputBoxCommand(Engine& e) {
  if (e.record.word(2) == "caret") return lang::DispatchSubCommand(e, kCaretWords, 3);
  return WithControl(e, BoxOf, RunBoxOperation);
}

}  // namespace

void OpenInputBox(lang::Engine& engine) { engine.commands.Add("inputbox", InputBoxCommand); }

}  // namespace gfx
