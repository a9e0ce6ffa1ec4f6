// "sendmessage" and "getstring": a message the script composes goes to the editor
// with its parameters made safe by the table of text parameters. A parameter the
// editor reads as an address is only ever a text of the statement (or a buffer
// this file sizes), and a length the editor trusts never exceeds that text.
#include <Qsci/qsciscintillabase.h>
#include <algorithm>
#include <string>

#include "editor/EditorState.h"
#include "editor/TextParameters.h"
#include "lang/Interpreter.h"
#include "lang/Params.h"

namespace editor {

namespace {

// One parameter as the editor gets it. `text` points into the statement's own
// parameter when the parameter is a text.
struct Argument {
  intptr_t value = 0;
  const std::string* text = nullptr;
};

// Why a statement's parameter was refused; empty when it was not.
std::string Refusal(uint32_t message, const MessageRow& row, const char* why) {
  return "The editor message " + std::to_string(message) + " (" + row.name + ") " + why;
}

// Prepares one parameter of "sendmessage". `markedText`: word 4 asks for the
// address of the parameter's text. Returns the refusal, or empty.
std::string Prepare(lang::Engine& engine, uint32_t message, const MessageRow* row, Param kind, int param,
                    bool markedText, Argument& argument) {
  const std::string& given = lang::Param(engine, param);
  if (!row) kind = Param::kInteger;
  switch (kind) {
    case Param::kText:
      if (!markedText) return Refusal(message, *row, "takes a text there: mark the parameter with \"s\".");
      argument.text = &given;
      argument.value = reinterpret_cast<intptr_t>(given.c_str());
      return {};
    case Param::kBuffer:
      // Only the size query (no buffer) goes through here; "getstring" gives buffers.
      if (markedText || lang::EvaluateArithmetic(given, 0) != 0)
        return Refusal(message, *row, "writes a text: use \"getstring\", or 0 to ask for its size.");
      return {};
    case Param::kForbidden:
      return Refusal(message, *row, "takes an address a script cannot give.");
    case Param::kInteger:
    case Param::kLength:
    case Param::kCapacity:
    case Param::kLine:
    case Param::kSelection:
    case Param::kSpace:
    case Param::kStyling:
    case Param::kUpTo:
    case Param::kPosition:
    case Param::kPoint:
    case Param::kWidth:
      if (markedText) {
        if (!row) return "The editor message " + std::to_string(message) + " takes no text.";
        return Refusal(message, *row, "takes no text there.");
      }
      argument.value = lang::EvaluateArithmetic(given, 0);
      return {};
  }
  return {};
}

// A length the editor reads the other parameter's text by: one outside the text
// (negative, or past its end) becomes the text's own length.
void BoundLength(Argument& length, const Argument& text) {
  const auto size = static_cast<intptr_t>(text.text ? text.text->size() : 0);
  if (length.value < 0 || length.value > size) length.value = size;
}

long Send(QsciScintillaBase* editor, uint32_t message, intptr_t wParam, intptr_t lParam) {
  return editor->SendScintilla(message, static_cast<unsigned long>(wParam), static_cast<long>(lParam));
}

// Messages that tell the bounds the editor keeps to.
enum Query : uint32_t {
  kGetLength = 2006,
  kGetEndStyled = 2028,
  kAutoCActive = 2102,
  kGetLineCount = 2154,
  kGetSelections = 2570,
};

// Whether a number is within the editor's bounds for its kind of parameter.
bool WithinBounds(QsciScintillaBase* editor, const MessageRow& row, Param kind, intptr_t value) {
  switch (kind) {
    case Param::kLine: return value >= 0 && value < Send(editor, kGetLineCount, 0, 0);
    case Param::kSelection: return value >= 0 && value < Send(editor, kGetSelections, 0, 0);
    case Param::kSpace: return value >= 0 && value < 800000;
    case Param::kStyling:
      return value >= 0 && value <= Send(editor, kGetLength, 0, 0) - Send(editor, kGetEndStyled, 0, 0);
    case Param::kUpTo: return value >= 0 && value <= row.most;
    case Param::kPosition: return value >= -1 && value <= Send(editor, kGetLength, 0, 0);
    case Param::kPoint: return value >= -1000000 && value <= 1000000;
    case Param::kWidth: return value >= 1 && value <= 1000000;
    default: return true;
  }
}

// The refusal of a message the editor would take outside its bounds, or empty.
std::string BoundsRefusal(QsciScintillaBase* editor, uint32_t message, const MessageRow* row, intptr_t wParam,
                          intptr_t lParam) {
  if (!row) return {};
  if (row->needsList && Send(editor, kAutoCActive, 0, 0) == 0)
    return Refusal(message, *row, "needs an auto-completion list shown.");
  if (!WithinBounds(editor, *row, row->wParam, wParam) || !WithinBounds(editor, *row, row->lParam, lParam))
    return Refusal(message, *row, "takes a number outside the editor's bounds there.");
  return {};
}

}  // namespace

lang::Result SendMessage(lang::Engine& engine) {
  const auto message = static_cast<uint32_t>(lang::IntParam(engine, 1));
  const MessageRow* row = FindMessage(message);
  const std::string_view marks = engine.record.word(4);
  Argument w;
  Argument l;
  std::string refusal = Prepare(engine, message, row, row ? row->wParam : Param::kInteger, 2,
                                !marks.empty() && marks[0] == 's', w);
  if (refusal.empty())
    refusal = Prepare(engine, message, row, row ? row->lParam : Param::kInteger, 3,
                      marks.size() > 1 && marks[1] == 's', l);
  if (!refusal.empty()) {
    lang::ReportScriptError(engine, refusal);
    return "0";
  }
  if (row && row->wParam == Param::kLength) BoundLength(w, l);
  QsciScintillaBase* editor = EditorOfStatement(engine);
  if (!editor) return "0";
  if (refusal = BoundsRefusal(editor, message, row, w.value, l.value); !refusal.empty()) {
    lang::ReportScriptError(engine, refusal);
    return "0";
  }
  return lang::IntegerResult(Send(editor, message, w.value, l.value));
}

lang::Result GetString(lang::Engine& engine) {
  const auto message = static_cast<uint32_t>(lang::IntParam(engine, 1));
  const MessageRow* row = FindMessage(message);
  if (!row || row->lParam != Param::kBuffer) {
    lang::ReportScriptError(engine, "The editor message " + std::to_string(message) + " writes no text.");
    return std::string();
  }
  QsciScintillaBase* editor = EditorOfStatement(engine);
  const int32_t wanted = lang::IntParam(engine, 3);
  if (!editor) return std::string();
  // The first parameter: a text when the message takes one there, else a number.
  const std::string& given = lang::Param(engine, 2);
  intptr_t wParam = row->wParam == Param::kText ? reinterpret_cast<intptr_t>(given.c_str())
                                                : lang::EvaluateArithmetic(given, 0);
  if (std::string refusal = BoundsRefusal(editor, message, row, wParam, 0); !refusal.empty()) {
    lang::ReportScriptError(engine, refusal);
    return std::string();
  }
  // The editor tells how much it would write when given no buffer; the buffer holds
  // that and a terminating NUL with a byte to spare, so it is never written past,
  // whatever length the script asked for.
  const long needed = std::max(0L, Send(editor, message, wParam, 0));
  std::string buffer(static_cast<size_t>(needed) + 2, '\0');
  if (row->wParam == Param::kCapacity) {
    // A buffer of no room gets nothing written (the editor does not accept one).
    if (wParam < 1) return std::string();
    wParam = std::min<intptr_t>(wParam, needed + 1);
  }
  const long written = Send(editor, message, wParam, reinterpret_cast<intptr_t>(buffer.data()));
  // The answer counts the bytes written; the script's length bounds the text.
  const long kept = std::clamp<long>(std::min<long>(written, wanted), 0, needed + 1);
  buffer.resize(static_cast<size_t>(kept));
  buffer.resize(std::min(buffer.size(), buffer.find('\0')));
  return buffer;
}

}  // namespace editor
