// The browser input filter (see BrowserInput.h). It sits on the widgets the web
// view draws the page in; the right-click mode comes from the mouse command.
#include "browser/webengine/BrowserInput.h"

#include <QApplication>
#include <QChildEvent>
#include <QClipboard>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QWebEngineView>

#include "browser/PageText.h"
#include "browser/webengine/BrowserTable.h"
#include "browser/webengine/PageWait.h"
#include "browser/webengine/TfBrowser.h"
#include "gfx/ScreenMouseCommands.h"

namespace browser::webengine {

namespace {

// How long a key or click waits for the page's answer before it goes on unfiltered.
constexpr int kInputAnswerMs = 1000;

class BrowserInputFilter : public QObject {
 public:
  BrowserInputFilter(lang::Engine& engine, TfBrowser& form) : QObject(&form), engine_(engine), form_(form) {
    form.view()->installEventFilter(this);
    for (QObject* child : form.view()->children())
      if (child->isWidgetType()) child->installEventFilter(this);
  }

  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == form_.view()) {
      if (event->type() == QEvent::ChildAdded) {
        QObject* child = static_cast<QChildEvent*>(event)->child();
        if (child->isWidgetType()) child->installEventFilter(this);
      }
      return false;
    }
    switch (event->type()) {
      case QEvent::MouseButtonPress:
      case QEvent::MouseButtonDblClick:
      case QEvent::MouseButtonRelease:
        return Mouse(*static_cast<QMouseEvent*>(event));
      case QEvent::ContextMenu:
        return RightClickMode() == 0 || RightClickMode() == 1;
      case QEvent::KeyPress:
        return Key(*static_cast<QKeyEvent*>(event));
      default:
        return false;
    }
  }

 private:
  int RightClickMode() { return gfx::RightClickMode(engine_); }

  // The element under a point of the page widget is a text field (TEXTAREA or
  // INPUT). Without a page, or without an answer in time, it is not.
  bool OverTextField(QPointF position) {
    const double zoom = form_.page()->zoomFactor() > 0 ? form_.page()->zoomFactor() : 1.0;
    const std::optional<QVariant> answer = CallPageHelper(
        form_.page(), "overtextfield", {position.x() / zoom, position.y() / zoom}, kInputAnswerMs);
    return answer && answer->toBool();
  }

  bool Mouse(const QMouseEvent& event) {
    if (event.button() == Qt::RightButton) {
      const int mode = RightClickMode();
      if (mode == 0) return event.type() != QEvent::MouseButtonRelease;
      if (event.type() != QEvent::MouseButtonPress) return false;
      if (mode == 1) return true;
      if (mode == 2) return !OverTextField(event.position());
      return false;
    }
    // Shift with a left click would open a link in a new window.
    if (event.button() == Qt::LeftButton && event.type() != QEvent::MouseButtonDblClick &&
        event.modifiers().testFlag(Qt::ShiftModifier))
      return !OverTextField(event.position());
    return false;
  }

  std::string Selection() {
    const std::optional<QVariant> text =
        CallPageHelper(form_.page(), "selection", {false}, Browsers(engine_).timeoutMs);
    if (!text || text->isNull()) return {};
    return SelectionText(text->toString().toLocal8Bit().toStdString());
  }

  void CopySelection() {
    const std::string text = Selection();
    if (!text.empty()) QGuiApplication::clipboard()->setText(QString::fromLocal8Bit(text.c_str()));
  }

  bool Key(const QKeyEvent& event) {
    const bool ctrl = event.modifiers().testFlag(Qt::ControlModifier);
    const bool shift = event.modifiers().testFlag(Qt::ShiftModifier);
    switch (event.key()) {
      case Qt::Key_F5:
      case Qt::Key_F6:
        return true;
      case Qt::Key_F10:
        return shift;
      case Qt::Key_N:
      case Qt::Key_F:
      case Qt::Key_P:
        return ctrl;
      case Qt::Key_R:
        if (!ctrl) return false;
        [[fallthrough]];
      case Qt::Key_Tab: {
        const std::optional<QVariant> typed = CallPageHelper(form_.page(), "tabkey", {}, kInputAnswerMs);
        return typed && typed->toBool();
      }
      case Qt::Key_C:
        if (ctrl) CopySelection();
        return false;
      case Qt::Key_X:
        if (ctrl) {
          QPointer<TfBrowser> alive(&form_);
          CopySelection();
          if (alive) CallPageHelper(form_.page(), "paste", {QString(), true}, kInputAnswerMs);
        }
        return false;
      default:
        return false;
    }
  }

  lang::Engine& engine_;
  TfBrowser& form_;
};

}  // namespace

void WatchBrowserInput(lang::Engine& engine, TfBrowser& form) { new BrowserInputFilter(engine, form); }

}  // namespace browser::webengine
