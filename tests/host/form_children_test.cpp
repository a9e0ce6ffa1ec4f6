// The child controls of the form and its other events (size, timer, minimize and
// restore): the input box shares the form's key handlers
// (one key-down, two presses, two key-ups per key) and raises its own events; the
// tree view raises its events after the form's key handling.
#include <QPlainTextEdit>
#include <QTest>
#include <QTreeWidget>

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
  QTest::qWait(35);
  form->WindowTimer().stop();
  std::string timers = Notes();
  EXPECT_EQ(timers.substr(0, 5), "timer") << timers;

  form->setWindowState(Qt::WindowMinimized);
  EXPECT_EQ(Notes(), "minimize");
  form->setWindowState(Qt::WindowNoState);
  EXPECT_EQ(Notes(), "restore");
}

}  // namespace
}  // namespace hosttest
