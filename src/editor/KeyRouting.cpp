// Keys an editor handles itself before anything else sees them: Tab and Shift+Tab
// indent (instead of moving the focus to the next control), and the separate
// cursor keys move the caret by the editor's own commands (instead of the
// window's navigation). The filter sits on each editor, so it sees only keys
// typed into an editor.
#include <QEvent>
#include <QKeyEvent>
#include <Qsci/qsciscintillabase.h>

#include "editor/EditorState.h"

namespace editor {

namespace {

// The editor commands the keys are turned into (the component's message numbers).
enum Command : unsigned {
  kLineDown = 2300,
  kLineDownExtend = 2301,
  kLineUp = 2302,
  kLineUpExtend = 2303,
  kCharLeft = 0x900,   // + 1 extending the selection, + 4 by words
  kCharRight = 0x902,  // + 1 extending the selection, + 4 by words
  kLineScroll = 2168,  // wParam columns, lParam lines
  kTab = 2327,
  kBackTab = 2328,
};

struct Routed {
  unsigned command;
  unsigned long wParam;
  long lParam;
};

// The command for a key press, or command 0 when the key is not routed.
Routed Route(const QKeyEvent& key) {
  const bool shift = key.modifiers() & Qt::ShiftModifier;
  const bool ctrl = key.modifiers() & Qt::ControlModifier;
  const bool keypad = key.modifiers() & Qt::KeypadModifier;  // not the separate cursor keys
  const unsigned extend = shift ? 1 : 0;
  const unsigned byWord = ctrl ? 4 : 0;
  switch (key.key()) {
    case Qt::Key_Tab: return {shift ? kBackTab : kTab, 1, 0};
    case Qt::Key_Backtab: return {kBackTab, 1, 0};
    case Qt::Key_Left: return keypad ? Routed{} : Routed{kCharLeft + extend + byWord, 1, 0};
    case Qt::Key_Right: return keypad ? Routed{} : Routed{kCharRight + extend + byWord, 1, 0};
    case Qt::Key_Down:
      if (keypad) return {};
      return shift ? Routed{kLineDownExtend, 1, 0} : ctrl ? Routed{kLineScroll, 0, 1} : Routed{kLineDown, 1, 0};
    case Qt::Key_Up:
      if (keypad) return {};
      return shift ? Routed{kLineUpExtend, 1, 0} : ctrl ? Routed{kLineScroll, 0, -1} : Routed{kLineUp, 1, 0};
    default: return {};
  }
}

class KeyRouter : public QObject {
 public:
  explicit KeyRouter(QsciScintillaBase* editor) : QObject(editor), editor_(editor) {}

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    // The shortcut pass comes first: claiming the key there keeps window and
    // application shortcuts from taking it.
    if (event->type() != QEvent::KeyPress && event->type() != QEvent::ShortcutOverride) return false;
    auto* key = static_cast<QKeyEvent*>(event);
    const Routed routed = Route(*key);
    if (routed.command == 0) return false;
    key->accept();
    if (event->type() == QEvent::ShortcutOverride) return false;  // the press follows
    editor_->SendScintilla(routed.command, routed.wParam, routed.lParam);
    return true;
  }

 private:
  QsciScintillaBase* editor_;
};

}  // namespace

void RouteKeys(QsciScintillaBase* editor) { editor->installEventFilter(new KeyRouter(editor)); }

}  // namespace editor
