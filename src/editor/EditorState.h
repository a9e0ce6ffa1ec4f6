// The code editors of one engine. Invariant: `editors` has one row for every
// number from 0 to `highest` (rows the script never used hold no editor); a row
// whose editor went away with its window holds a null pointer. The last
// notification is all zeros until an editor sends one.
#pragma once
#include <QPointer>
#include <cstdint>
#include <vector>

#include "lang/Engine.h"
#include "lang/Result.h"

class QsciScintillaBase;

namespace editor {

struct EditorRow {
  QPointer<QsciScintillaBase> editor;
  int window = -1;  // index of the window the editor is placed in
};

struct EditorState : lang::SubsystemState {
  // Editor numbers a script may use: 0 to kSlots - 1.
  static constexpr int kSlots = 1024;
  std::vector<EditorRow> editors = std::vector<EditorRow>(1);
  int highest = 0;
  // The last notification: which editor, its code and its character field.
  int32_t author = 0;
  int32_t code = 0;
  int32_t character = 0;
};

inline EditorState& Editors(lang::Engine& engine) { return engine.State<EditorState>(); }

// The editor numbered by command word 2, or null (no such number, never created,
// or gone with its window).
QsciScintillaBase* EditorOfStatement(lang::Engine& engine);

// "sendmessage" and "getstring": raw editor messages with the text rules.
lang::Result SendMessage(lang::Engine& engine);
lang::Result GetString(lang::Engine& engine);

// Turns the notifications of a new editor into "sci:notify" and routes its keys.
void WatchNotifications(lang::Engine& engine, QsciScintillaBase* editor);
void RouteKeys(QsciScintillaBase* editor);

}  // namespace editor
