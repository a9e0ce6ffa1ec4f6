// The menu command on real Qt menus: a menu bar on a script window whose items raise
// "menu:click" (the last item read back with "getitem") and keep the marks the script
// gave them; item states and their results; numbers outside the table; a pop-up
// menu chosen with the keyboard on a real display.
#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include <QTimer>

#include "HostFixture.h"

namespace hosttest {
namespace {

using MenuTest = HostTest;

const std::vector<std::string> kMenuClick = {"event.menu:click", "note.click(menu.getitem())", "event.end"};

TEST_F(MenuTest, BarItemsRaiseMenuClickAndKeepTheirMarks) {
  host::TrazIvorizWin* form = MakeWindow(0, 10, 10, 200, 120);
  Run({"menu.create(0)", "menu.popup.create(1)", "menu.add.item(1, 10, \"Open\")", "menu.add.item(1, 11, \"Save\", 1)",
       "menu.add.separator(1)", "menu.add.item(1, 12, \"Greyed\", 0, 0, 1)", "menu.add.item(1, 13, \"Inert\", 0, 1)",
       "menu.add.popup(0, 1, \"&File\")", "menu.set(\"main\", 0)"},
      kMenuClick);
  QMenuBar* bar = form->findChild<QMenuBar*>();
  ASSERT_NE(bar, nullptr);
  EXPECT_TRUE(bar->isVisible());
  EXPECT_EQ(bar->geometry().top(), 0);
  EXPECT_EQ(bar->width(), 200);
  EXPECT_GE(bar->height(), 10);  // as high as its items
  ASSERT_EQ(bar->actions().size(), 1);
  QMenu* file = bar->actions()[0]->menu();
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(bar->actions()[0]->text(), "&File");
  QList<QAction*> items = file->actions();
  ASSERT_EQ(items.size(), 5);
  EXPECT_EQ(items[0]->text(), "Open");
  EXPECT_TRUE(items[1]->isChecked());
  EXPECT_TRUE(items[2]->isSeparator());
  EXPECT_FALSE(items[3]->isEnabled());  // greyed
  EXPECT_TRUE(items[4]->isEnabled());   // disabled but drawn as enabled

  // Choosing the checked item leaves its mark alone and queues "menu:click".
  items[1]->trigger();
  EXPECT_TRUE(items[1]->isChecked());
  QCoreApplication::processEvents();
  EXPECT_EQ(Notes(), "click=11");
  // Greyed and disabled items are never chosen.
  items[3]->trigger();
  items[4]->trigger();
  QCoreApplication::processEvents();
  EXPECT_EQ(Notes(), "");
  EXPECT_EQ(Eval("menu.getitem()"), "11");

  // The bar follows the window's width, and items added later show in it.
  form->resize(260, 120);
  EXPECT_EQ(bar->width(), 260);
  Run({"menu.add.item(0, 20, \"Help\")"});
  EXPECT_EQ(bar->actions().size(), 2);
  // A number without a menu takes the bar away.
  Run({"menu.set(\"main\", 9)"});
  EXPECT_EQ(form->findChild<QMenuBar*>(), nullptr);
}

TEST_F(MenuTest, ItemStatesAnswerWithTheirPreviousState) {
  MakeWindow(0, 10, 10, 100, 60);
  Run({"menu.popup.create(1)", "menu.add.item(1, 10, \"A\")", "menu.add.item(1, 11, \"B\")",
       "menu.add.item(1, 12, \"C\")", "menu.add.item(1, 13, \"D\", 0, 0, 0, 2)"});
  struct Case {
    const char* statement;
    const char* result;
  } cases[] = {
      {"menu.item.checked(1, 10, 1)", "0"}, {"menu.item.checked(1, 10, 1)", "1"},
      {"menu.item.checked(1, 10, \"x\")", "0"}, {"menu.item.checked(1, 10, \"\")", "1"},
      {"menu.item.checked(1, 10, 1)", "0"},  {"menu.item.enabled(1, 11, 0)", "1"},
      {"menu.item.enabled(1, 11, 2)", "0"},  {"menu.item.enabled(1, 11, \"\")", "0"},
      {"menu.item.enabled(1, 11, 1)", "1"},  {"menu.item.enabled(1, 77, 1)", "0"},
      {"menu.item.checked(1, 77, 1)", "0"},  {"menu.item.checked(5, 10, 1)", "0"},
  };
  for (const Case& c : cases) EXPECT_EQ(Eval(c.statement), c.result) << c.statement;
  // A radio range: one checked item.
  Run({"menu.item.radio(1, 10, 12, 11)"});
  EXPECT_EQ(Eval("menu.item.checked(1, 11, 1)"), "1");
  EXPECT_EQ(Eval("menu.item.checked(1, 10, 0)"), "0");
  EXPECT_EQ(Eval("menu.item.checked(1, 12, 0)"), "0");
}

TEST_F(MenuTest, BadNumbersAndWindows) {
  const std::vector<std::string> error = {"event.error", "note.error(system.lasterror())", "event.end"};
  MakeWindow(0, 10, 10, 100, 60);
  // An error report ends the handler: one statement each.
  for (const char* statement : {"menu.create(-1)", "menu.create(5000)", "note.set(menu.set(300, 0))",
                                "menu.destroy(7)", "menu.popup.show(\"main\", 8000, 1, 1)",
                                "note.checked(menu.item.checked(9000, 1, 1))"})
    Run({statement}, error);
  // Each error note holds the error record; its message is what matters here.
  std::vector<std::string> seen;
  for (const std::string& note : engine.State<NoteLog>().notes) {
    if (note.find("The menu number is invalid.") != std::string::npos) seen.push_back("menu");
    else if (note.find("The window index is invalid.") != std::string::npos) seen.push_back("window");
    else seen.push_back(note);
  }
  Notes();
  EXPECT_EQ(seen, (std::vector<std::string>{"menu", "menu", "window", "set=0", "menu", "menu", "checked=0"}));
  // A destroyed menu leaves its number answering nothing.
  Run({"menu.popup.create(3)", "menu.add.item(3, 1, \"x\")", "menu.destroy(3)",
       "note.c(menu.item.checked(3, 1, 1))", "menu.add.item(3, 2, \"y\")"});
  EXPECT_EQ(Notes(), "c=0");
}

// On a real display the pop-up menu opens at the point, aligned as asked, and a
// choice made with the keyboard raises "menu:click".
using DisplayMenuTest = HostTest;

TEST_F(DisplayMenuTest, PopupChosenWithTheKeyboard) {
  if (QGuiApplication::platformName() == "offscreen") GTEST_SKIP() << "needs a display (runs under xvfb)";
  MakeWindow(0, 100, 100, 200, 120);
  QPoint shownAt;
  QTimer::singleShot(300, [&] {
    QWidget* popup = QApplication::activePopupWidget();
    if (!popup) return;
    shownAt = popup->geometry().bottomRight();
    QTest::keyClick(popup, Qt::Key_Down);
    QTest::keyClick(popup, Qt::Key_Down);
    QTest::keyClick(popup, Qt::Key_Return);
  });
  Run({"menu.popup.create(1)", "menu.add.item(1, 10, \"First\")", "menu.add.item(1, 11, \"Second\")",
       "menu.popup.show(\"main\", 1, 400, 300, \"right\", \"bottom\")"},
      kMenuClick);
  QCoreApplication::processEvents();
  EXPECT_EQ(Notes(), "click=11");
  EXPECT_NEAR(shownAt.x(), 400, 2);
  EXPECT_NEAR(shownAt.y(), 300, 2);
}

}  // namespace
}  // namespace hosttest
