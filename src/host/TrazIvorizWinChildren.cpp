// The child controls of the script window form: the input box (Memo) and the tree
// view, made on first use, hidden, and wired to their script events. Keys typed
// into them pass the form's key handling first; the input box shares the form's
// handlers, so a key raises "keyboard:down" once (the second pass is an
// auto-repeat by the form's rule) and "keyboard:press" and "keyboard:up" twice.
#include <QEvent>
#include <QFocusEvent>
#include <QFont>
#include <QKeyEvent>
#include <functional>
#include <QPlainTextEdit>
#include <QPointer>

#include "host/TrazIvorizWin.h"
#include "host/TreeViewControl.h"

namespace host {

namespace {

// Calls `handler` for every event of one watched object; an event the handler
// answers true for is not delivered any further.
class EventTap : public QObject {
 public:
  template <typename Handler>
  EventTap(QObject* watched, Handler handler) : QObject(watched), handler_(std::move(handler)) {
    watched->installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject*, QEvent* event) override { return handler_(event); }

 private:
  std::function<bool(QEvent*)> handler_;
};

// Lets the control itself handle a key it was sent, and no one else: the form has
// already seen the key, so a key the control ignores must not reach the form again.
// (The control may be gone when a handler unloaded its window.)
bool DeliverOnly(QPointer<QWidget> control, QEvent* event) {
  if (control) static_cast<QObject*>(control.data())->event(event);
  event->accept();  // an ignored key event would travel on to the parent
  return true;
}

}  // namespace

QPlainTextEdit* TrazIvorizWin::Memo() {
  if (memo_) return memo_;
  memo_ = new QPlainTextEdit(this);
  memo_->setGeometry(0, 0, 65, 25);
  memo_->setFrameShape(QFrame::NoFrame);
  memo_->setFocusPolicy(Qt::ClickFocus);  // no tab stop
  memo_->setProperty(kWantReturnsProperty, true);
  memo_->setTabChangesFocus(true);  // Tab is not typed into the box unless it wants tabs
  memo_->setFont(QFont(QStringLiteral("MS Sans Serif"), 8));
  memo_->hide();
  QObject::connect(memo_, &QPlainTextEdit::textChanged, this, [this] { Raise("inputbox:change"); });
  auto tapped = [this](QEvent* event) {
    switch (event->type()) {
      case QEvent::KeyPress: {
        // The form's pass and then the box's own pass of the shared handlers.
        auto* key = static_cast<QKeyEvent*>(event);
        if (HandleKeyDown(key)) HandleKeyDown(key);
        // A box that does not want returns or tabs leaves those keys to the form
        // (a form has no further stop to move the focus to).
        const bool isReturn = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
        const bool isTab = key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab;
        if (memo_ && ((isReturn && !memo_->property(kWantReturnsProperty).value<bool>()) ||
                      (isTab && memo_->tabChangesFocus())))
          return true;
        return DeliverOnly(memo_, event);
      }
      case QEvent::KeyRelease:
        if (HandleKeyUp(static_cast<QKeyEvent*>(event))) HandleKeyUp(static_cast<QKeyEvent*>(event));
        return DeliverOnly(memo_, event);
      case QEvent::FocusIn: Raise("inputbox:enter"); break;
      case QEvent::FocusOut: Raise("inputbox:exit"); break;
      default: break;
    }
    return false;
  };
  new EventTap(memo_, tapped);
  new EventTap(memo_->viewport(), [this](QEvent* event) {
    if (event->type() == QEvent::MouseButtonRelease) Raise("inputbox:mouse:click");
    return false;
  });
  return memo_;
}

TreeViewControl* TrazIvorizWin::TreeView() {
  if (treeView_) return treeView_;
  treeView_ = new TreeViewControl(this);
  treeView_->setGeometry(8, 32, 73, 73);
  treeView_->setFrameShape(QFrame::NoFrame);
  treeView_->setFocusPolicy(Qt::ClickFocus);
  treeView_->setHeaderHidden(true);
  treeView_->setIndentation(19);
  treeView_->setSelectionBehavior(QAbstractItemView::SelectRows);
  treeView_->setFont(QFont(QStringLiteral("Verdana"), 10));
  treeView_->hide();
  QObject::connect(treeView_, &QTreeWidget::itemClicked, this, [this] { Raise("treeview:click"); });
  treeView_->onChange = [this] { Raise("treeview:onchange"); };
  QObject::connect(treeView_, &QTreeWidget::itemDoubleClicked, this, [this] { Raise("treeview:dblclick"); });
  new EventTap(treeView_, [this](QEvent* event) {
    switch (event->type()) {
      case QEvent::KeyPress: {
        auto* key = static_cast<QKeyEvent*>(event);
        if (HandleKeyDown(key) && Raise("treeview:keydown") && !key->text().isEmpty()) Raise("treeview:keypress");
        return DeliverOnly(treeView_, event);
      }
      case QEvent::KeyRelease:
        if (!static_cast<QKeyEvent*>(event)->isAutoRepeat() && HandleKeyUp(static_cast<QKeyEvent*>(event)))
          Raise("treeview:keyup");
        return DeliverOnly(treeView_, event);
      case QEvent::FocusIn: Raise("treeview:enter"); break;
      case QEvent::FocusOut: Raise("treeview:exit"); break;
      default: break;
    }
    return false;
  });
  new EventTap(treeView_->viewport(), [this](QEvent* event) {
    switch (event->type()) {
      case QEvent::MouseButtonPress: Raise("treeview:mouse:down"); break;
      case QEvent::MouseMove: Raise("treeview:mouse:move"); break;
      case QEvent::MouseButtonRelease: Raise("treeview:mouse:up"); break;
      default: break;
    }
    return false;
  });
  return treeView_;
}

}  // namespace host
