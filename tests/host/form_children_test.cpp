// The child controls of the form and its other events (size, timer, minimize and
// restore): the input box shares the form's key handlers
// (one key-down, two presses, two key-ups per key) and raises its own events; the
// tree view raises its events after the form's key handling.
#include <QPlainTextEdit>
#include <QTest>
#include <QTreeWidget>

#include "host/TreeViewControl.h"

#include "HostFixture.h"

namespace hosttest {
namespace {

using ChildrenTest = HostTest;

TEST_F(ChildrenTest, InputBoxKeysPassTheFormHandlersFirst) {
  Load({"event.keyboard:down", "note.down()", "event.end", "event.keyboard:press", "note.press()", "event.end",
        "event.keyboard:up", "note.up()", "event.end", "event.inputbox:change", "note.change()", "event.end"});
  host::TrazIvorizWin* form = MakeWindow(0, 10, 10, 100, 60);
  QPlainTextEdit* memo = form->Memo();
  EXPECT_FALSE(memo->isVisible());  // hidden until the script shows it
  memo->show();
  QTest::keyClick(memo, Qt::Key_B);
  EXPECT_EQ(Notes(), "down,press,press,change,up,up");
  EXPECT_EQ(memo->toPlainText(), "b");
  EXPECT_EQ(form->Memo(), memo);  // made once
}

TEST_F(ChildrenTest, TreeViewEvents) {
  Load({"event.keyboard:down", "note.down()", "event.end", "event.treeview:keydown", "note.tkeydown()",
        "event.end", "event.treeview:keypress", "note.tkeypress()", "event.end", "event.treeview:keyup",
        "note.tkeyup()", "event.end", "event.treeview:onchange", "note.tchange()", "event.end"});
  host::TrazIvorizWin* form = MakeWindow(0, 10, 10, 100, 120);
  QTreeWidget* tree = form->TreeView();
  tree->show();
  tree->addTopLevelItem(new QTreeWidgetItem(QStringList{"one"}));
  tree->addTopLevelItem(new QTreeWidgetItem(QStringList{"two"}));
  tree->setCurrentItem(tree->topLevelItem(0));
  EXPECT_EQ(Notes(), "tchange");
  QTest::keyClick(tree, Qt::Key_X);
  EXPECT_EQ(Notes(), "down,tkeydown,tkeypress,tkeyup");
}

}  // namespace
}  // namespace hosttest

namespace hosttest {
namespace {

using FormEventsTest = HostTest;

TEST_F(FormEventsTest, ResizeTimerMinimizeAndRestore) {
  Load({"event.resize", "note.resize()", "event.end", "event.window:timer", "note.timer()", "event.end",
        "event.minimize", "note.minimize()", "event.end", "event.restore", "note.restore()", "event.end"});
  host::TrazIvorizWin* form = MakeWindow(0, 10, 10, 100, 60);
  QCoreApplication::processEvents();
  Notes();
  form->resize(120, 70);
  QCoreApplication::processEvents();
  EXPECT_EQ(Notes(), "resize");
  form->hide();
  form->resize(130, 80);  // a hidden form raises nothing
  QCoreApplication::processEvents();
  EXPECT_EQ(Notes(), "");
  form->show();
  Notes();

  form->WindowTimer().setInterval(10);
  form->WindowTimer().start();
  // A loaded machine may delay the first tick: wait for it, up to two seconds.
  std::string timers;
  for (int waited = 0; waited < 2000 && timers.empty(); waited += 10) {
    QTest::qWait(10);
    timers += Notes();
  }
  form->WindowTimer().stop();
  timers += Notes();
  EXPECT_EQ(timers.substr(0, 5), "timer") << timers;

  form->setWindowState(Qt::WindowMinimized);
  EXPECT_EQ(Notes(), "minimize");
  form->setWindowState(Qt::WindowNoState);
  EXPECT_EQ(Notes(), "restore");
  // The app command minimizes and restores every top-level window.
  Load({"event.go", "app.minimize()", "event.end", "event.back", "app.restore()", "event.end",
        "event.minimize", "note.minimize()", "event.end", "event.restore", "note.restore()", "event.end"});
  lang::FireEvent(engine, "go", true, 0, false);
  EXPECT_TRUE(form->isMinimized());
  lang::FireEvent(engine, "back", true, 0, false);
  EXPECT_FALSE(form->isMinimized());
  EXPECT_EQ(Notes(), "minimize");  // "restore" is queued: it runs once "back" has ended
  idle.MyIdleHandler();
  EXPECT_EQ(Notes(), "restore");
}

}  // namespace
}  // namespace hosttest

namespace hosttest {
namespace {

using TreeDropTest = HostTest;

// Tree: a (child a1), b. Each row drops one node at a point taken from an item's
// rectangle and shows the tree afterwards as "name(children) ...".
std::string Shape(QTreeWidgetItem* item) {
  std::string text = item->text(0).toStdString();
  if (item->childCount()) {
    text += "(";
    for (int i = 0; i < item->childCount(); ++i) text += (i ? " " : "") + Shape(item->child(i));
    text += ")";
  }
  return text;
}

TEST_F(TreeDropTest, DropRules) {
  host::TrazIvorizWin* form = MakeWindow(0, 10, 10, 200, 200);
  host::TreeViewControl* tree = form->TreeView();
  tree->setGeometry(0, 0, 200, 200);
  tree->show();
  struct Row {
    const char* what;
    const char* node;
    const char* target;   // item whose rectangle gives the point; "" the space below
    bool onIndent;        // left of the label: the indent or expand button
    const char* shape;
  };
  const Row rows[] = {
      {"onto a label: last child", "b", "a", false, "a(a1 b)"},
      {"onto an indent: before the item", "b", "a1", true, "a(b a1)"},
      {"below the items: last top-level node", "a1", "", false, "a b a1"},
      {"onto its own child: nothing", "a", "a1", false, "a(a1) b"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    tree->clear();
    auto* a = new QTreeWidgetItem(QStringList{"a"});
    a->addChild(new QTreeWidgetItem(QStringList{"a1"}));
    tree->addTopLevelItem(a);
    tree->addTopLevelItem(new QTreeWidgetItem(QStringList{"b"}));
    tree->expandAll();
    auto find = [&](const char* name) { return tree->findItems(name, Qt::MatchExactly | Qt::MatchRecursive)[0]; };
    QPoint at;
    if (*row.target) {
      QRect rect = tree->visualItemRect(find(row.target));
      at = row.onIndent ? QPoint(rect.left() - 5, rect.center().y()) : rect.center();
    } else {
      at = QPoint(50, tree->visualItemRect(find("b")).bottom() + 10);
    }
    tree->DropNodeAt(find(row.node), at);
    std::string shape;
    for (int i = 0; i < tree->topLevelItemCount(); ++i) shape += (i ? " " : "") + Shape(tree->topLevelItem(i));
    EXPECT_EQ(shape, row.shape);
  }
}

}  // namespace
}  // namespace hosttest
