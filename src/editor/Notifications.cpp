// The editor's notifications as the script sees them: each one becomes the last
// notification (editor number, code, character field) and raises "sci:notify" for
// the window the editor is in. The editor component gives each notification as a
// signal of its own; the codes are the component's notification numbers.
#include <Qsci/qsciscintillabase.h>

#include "editor/EditorState.h"
#include "lang/Interpreter.h"

namespace editor {

namespace {

// Notification codes of the editor component.
enum Code : int32_t {
  kStyleNeeded = 2000,         // a range needs styling by the script
  kCharAdded = 2001,           // a character was typed (character field: the character)
  kSavePointReached = 2002,    // the text is back to its saved state
  kSavePointLeft = 2003,       // the text left its saved state
  kModifyAttemptReadOnly = 2004,
  kDoubleClick = 2006,
  kUpdateUi = 2007,            // text, styling, selection or scrolling changed
  kModified = 2008,            // the text or its styling changed
  kMacroRecord = 2009,
  kMarginClick = 2010,
  kNeedShown = 2011,
  kPainted = 2013,
  kUserListSelection = 2014,   // character field: the character that chose the item
  kUriDropped = 2015,
  kDwellStart = 2016,
  kDwellEnd = 2017,
  kZoom = 2018,
  kHotspotClick = 2019,
  kHotspotDoubleClick = 2020,
  kCallTipClick = 2021,
  kAutoCSelection = 2022,      // character field: the character that chose the item
  kIndicatorClick = 2023,
  kIndicatorRelease = 2024,
  kAutoCCancelled = 2025,
  kAutoCCharDeleted = 2026,
  kHotspotReleaseClick = 2027,
  kFocusIn = 2028,
  kFocusOut = 2029,
  kAutoCCompleted = 2030,      // character field: the character that completed
  kMarginRightClick = 2031,
  kAutoCSelectionChange = 2032,
};

// Records the notification for every number the editor is stored under and raises
// the event once for each (a script may have stored one editor under two numbers).
void Notify(lang::Engine& engine, QsciScintillaBase* editor, int32_t code, int32_t character) {
  EditorState& state = Editors(engine);
  // A handler may create editors or unload windows meanwhile: re-read the table
  // on every step.
  for (int number = 0; number <= state.highest; ++number) {
    const EditorRow& row = state.editors[static_cast<size_t>(number)];
    if (row.editor.data() != editor) continue;
    state.author = number;
    state.code = code;
    state.character = character;
    lang::FireEvent(engine, "sci:notify", false, row.window, false);
  }
}

}  // namespace

void WatchNotifications(lang::Engine& engine, QsciScintillaBase* editor) {
  lang::Engine* e = &engine;
  // Connects a signal to the notification `code` without a character field.
  auto plain = [&](auto signal, int32_t code) {
    QObject::connect(editor, signal, editor, [e, editor, code] { Notify(*e, editor, code, 0); });
  };
  using B = QsciScintillaBase;
  plain(&B::SCN_STYLENEEDED, kStyleNeeded);
  plain(&B::SCN_SAVEPOINTREACHED, kSavePointReached);
  plain(&B::SCN_SAVEPOINTLEFT, kSavePointLeft);
  plain(&B::SCN_MODIFYATTEMPTRO, kModifyAttemptReadOnly);
  plain(&B::SCN_DOUBLECLICK, kDoubleClick);
  plain(&B::SCN_UPDATEUI, kUpdateUi);
  plain(&B::SCN_MODIFIED, kModified);
  plain(&B::SCN_MACRORECORD, kMacroRecord);
  plain(&B::SCN_MARGINCLICK, kMarginClick);
  plain(&B::SCN_NEEDSHOWN, kNeedShown);
  plain(&B::SCN_PAINTED, kPainted);
  plain(&B::SCN_URIDROPPED, kUriDropped);
  plain(&B::SCN_DWELLSTART, kDwellStart);
  plain(&B::SCN_DWELLEND, kDwellEnd);
  plain(&B::SCN_ZOOM, kZoom);
  plain(&B::SCN_HOTSPOTCLICK, kHotspotClick);
  plain(&B::SCN_HOTSPOTDOUBLECLICK, kHotspotDoubleClick);
  plain(&B::SCN_CALLTIPCLICK, kCallTipClick);
  plain(&B::SCN_INDICATORCLICK, kIndicatorClick);
  plain(&B::SCN_INDICATORRELEASE, kIndicatorRelease);
  plain(&B::SCN_AUTOCCANCELLED, kAutoCCancelled);
  plain(&B::SCN_AUTOCCHARDELETED, kAutoCCharDeleted);
  plain(&B::SCN_HOTSPOTRELEASECLICK, kHotspotReleaseClick);
  plain(&B::SCN_FOCUSIN, kFocusIn);
  plain(&B::SCN_FOCUSOUT, kFocusOut);
  plain(&B::SCN_MARGINRIGHTCLICK, kMarginRightClick);
  plain(&B::SCN_AUTOCSELECTIONCHANGE, kAutoCSelectionChange);
  // The notifications that carry a character.
  QObject::connect(editor, &B::SCN_CHARADDED, editor,
                   [e, editor](int character) { Notify(*e, editor, kCharAdded, character); });
  QObject::connect(editor, qOverload<const char*, int, int, int, int>(&B::SCN_USERLISTSELECTION), editor,
                   [e, editor](const char*, int, int character, int, int) {
                     Notify(*e, editor, kUserListSelection, character);
                   });
  QObject::connect(editor, qOverload<const char*, int, int, int>(&B::SCN_AUTOCSELECTION), editor,
                   [e, editor](const char*, int, int character, int) { Notify(*e, editor, kAutoCSelection, character); });
  QObject::connect(editor, &B::SCN_AUTOCCOMPLETED, editor,
                   [e, editor](const char*, int, int character, int) { Notify(*e, editor, kAutoCCompleted, character); });
}

}  // namespace editor
