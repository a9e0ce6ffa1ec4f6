// The "sci" command: code editor controls placed in script windows and driven by
// the editor component's own messages. The plugin's open function registers it.
#include <Qsci/qsciscintillabase.h>

#include "editor/EditorState.h"
#include "host/TrazIvorizWin.h"
#include "host/WindowTable.h"
#include "lang/CommandTable.h"
#include "lang/Interpreter.h"
#include "lang/Params.h"
#include "lang/Plugin.h"

namespace editor {

namespace {

using lang::IntParam;
using lang::Param;

constexpr char kInvalidEditorMessage[] = "The editor number is invalid.";

// Word 2 as an editor number; -1 when it is none a script may use.
int EditorNumber(lang::Engine& engine) {
  const int number = lang::EvaluateArithmetic(engine.record.word(2), -1);
  return number >= 0 && number < EditorState::kSlots ? number : -1;
}

lang::Result Create(lang::Engine& engine) {
  const int window = host::ResolveWindowReference(engine, Param(engine, 1));
  if (window < 0) {
    lang::ReportScriptError(engine, host::kInvalidWindowMessage);
    return "0";
  }
  const int number = EditorNumber(engine);
  if (number < 0) {
    lang::ReportScriptError(engine, kInvalidEditorMessage);
    return "0";
  }
  QWidget* form = host::Windows(engine).at(window).form;
  auto* editor = new QsciScintillaBase(form);
  editor->setGeometry(IntParam(engine, 2), IntParam(engine, 3), IntParam(engine, 4, 200), IntParam(engine, 5, 200));
  WatchNotifications(engine, editor);
  RouteKeys(editor);
  EditorState& state = Editors(engine);
  if (number > state.highest) {
    state.highest = number;
    state.editors.resize(static_cast<size_t>(number) + 1);
  }
  // A number used before now names the new editor; the old one stays in its window.
  state.editors[static_cast<size_t>(number)] = {editor, window};
  editor->show();
  return "1";
}

lang::Result Pos(lang::Engine& engine) {
  if (QsciScintillaBase* editor = EditorOfStatement(engine)) {
    editor->setGeometry(IntParam(engine, 1), IntParam(engine, 2), IntParam(engine, 3, 100), IntParam(engine, 4, 100));
    editor->repaint();
  }
  return std::nullopt;
}

lang::Result SetFocus(lang::Engine& engine) {
  if (QsciScintillaBase* editor = EditorOfStatement(engine)) editor->setFocus(Qt::OtherFocusReason);
  return std::nullopt;
}

lang::Result EventAuthor(lang::Engine& engine) { return lang::IntegerResult(Editors(engine).author); }
lang::Result MessageReceived(lang::Engine& engine) { return lang::IntegerResult(Editors(engine).code); }
lang::Result CharReceived(lang::Engine& engine) { return lang::IntegerResult(Editors(engine).character); }

// Word 2: the last notification's fields.
constexpr lang::SubCommand kLastNotification[] = {
    {"eventauthor", EventAuthor},          // the editor number that sent it
    {"messagereceived", MessageReceived},  // its notification code
    {"charreceived", CharReceived},        // its character field
};

// Word 3, after an editor number in word 2.
constexpr lang::SubCommand kEditorCommands[] = {
    {"create", Create},            // a new editor in a window
    {"sendmessage", SendMessage},  // one message, its answer as a number
    {"getstring", GetString},      // one message that writes a text
    {"pos", Pos},                  // moves and sizes the editor
    {"setfocus", SetFocus},        // gives the editor the keyboard
};

lang::Result RunSci(lang::Engine& engine) {
  if (const lang::SubCommand* row = lang::FindRow(kLastNotification, engine.record.word(2)))
    return row->handler(engine);
  return lang::DispatchSubCommand(engine, kEditorCommands, 3);
}

void OpenSci(lang::Engine& engine) { engine.commands.Add("sci", RunSci); }

}  // namespace

QsciScintillaBase* EditorOfStatement(lang::Engine& engine) {
  const int number = EditorNumber(engine);
  EditorState& state = Editors(engine);
  if (number < 0 || number > state.highest) return nullptr;
  return state.editors[static_cast<size_t>(number)].editor.data();
}

}  // namespace editor

RAZ_PLUGIN(editor::OpenSci)
