// Status icons and app bars of the window command, without a display: the icon
// kept per window with its tooltip and events, the bar's rectangle arithmetic and
// docking a window to an edge; and an exception no handler takes ending the engine.
#include <QGuiApplication>
#include <QScreen>
#include <QSystemTrayIcon>

#include "HostFixture.h"
#include "host/AppBar.h"
#include "host/StatusIcon.h"

namespace hosttest {
namespace {

using StatusIconTest = HostTest;

TEST_F(StatusIconTest, ShowTwiceChangesTheOneIconAndHideRemovesIt) {
  const std::string longTip(70, 't');
  const std::vector<std::string> handlers =
      Handlers({"statusicon:mouse:rightclick:kid", "statusicon:mouse:right:down:kid", "statusicon:mouse:right:up:kid",
                "statusicon:mouse:down:kid", "statusicon:mouse:up:kid", "statusicon:mouse:dblclick:kid"});
  MakeWindow(0, 0, 0, 20, 20);
  MakeWindow(1, 0, 0, 20, 20);
  host::Windows(engine).at(1).name = "kid";
  testing::internal::CaptureStderr();
  Run({"window.1.statusicon.show(\"first\", \"no-such-icon.ico\")",
       "window.1.statusicon.show(\"" + longTip + "\", \"no-such-icon.ico\")"},
      handlers);
  const std::string said = testing::internal::GetCapturedStderr();
  QSystemTrayIcon* icon = host::StatusIconOf(engine, 1);
  ASSERT_NE(icon, nullptr);
  EXPECT_TRUE(host::Windows(engine).at(1).statusIcon);
  EXPECT_EQ(icon->toolTip().toStdString(), std::string(63, 't'));
  EXPECT_FALSE(icon->icon().isNull());  // a missing file gives an empty icon, still shown
  if (!QSystemTrayIcon::isSystemTrayAvailable()) {
    // Said once, however many icons are shown.
    const std::string line = "razivoriz: the desktop has no notification area: status icons are not shown\n";
    EXPECT_NE(said.find(line), std::string::npos) << said;
    EXPECT_EQ(said.find(line), said.rfind(line)) << said;
  }

  // Where the desktop reports only activations, they become the button events.
  emit icon->activated(QSystemTrayIcon::Context);
  EXPECT_EQ(Seen(), "statusicon:mouse:rightclick:kid,statusicon:mouse:right:down:kid,statusicon:mouse:right:up:kid");
  emit icon->activated(QSystemTrayIcon::Trigger);
  emit icon->activated(QSystemTrayIcon::DoubleClick);
  EXPECT_EQ(Seen(), "statusicon:mouse:down:kid,statusicon:mouse:up:kid,statusicon:mouse:dblclick:kid");

  Run({"window.1.statusicon.hide()"});
  EXPECT_EQ(host::StatusIconOf(engine, 1), nullptr);
  EXPECT_FALSE(host::Windows(engine).at(1).statusIcon);
  // A window that goes takes its icon along.
  Run({"window.1.statusicon.show(\"again\", \"\")", "window.1.close()"});
  EXPECT_EQ(host::StatusIconOf(engine, 1), nullptr);
}

TEST(AppBarArithmetic, RefreshDocksTheWindowAcrossItsEdge) {
  const QSize screen(1000, 700), window(100, 40);
  struct Case {
    const char* word;
    host::AppBarEdge edge;
    host::BarRect rect;
  } cases[] = {
      {"0", host::kEdgeLeft, {0, 0, 100, 700}},
      {"1", host::kEdgeTop, {0, 0, 1000, 40}},
      {"2", host::kEdgeRight, {900, 0, 1000, 700}},
      {"3", host::kEdgeBottom, {0, 660, 1000, 700}},
      {"x", host::kEdgeLeft, {0, 0, 1000, 700}},  // any other word: the whole screen on the left
  };
  for (const Case& c : cases) {
    host::AppBarEdge edge;
    host::BarRect rect = host::RefreshBarRect(c.word, screen, window, edge);
    EXPECT_EQ(edge, c.edge) << c.word;
    EXPECT_EQ(host::PlaceBarOnEdge(edge, rect, screen), c.rect) << c.word;
  }
  // A bar asked for partly off the screen is granted the part on it.
  EXPECT_EQ(host::QueryBarPos(host::kEdgeTop, {-10, -5, 1200, 30}, screen), (host::BarRect{0, 0, 1000, 30}));
  EXPECT_EQ(host::SetPosEdge("2"), host::kEdgeRight);
  EXPECT_EQ(host::SetPosEdge("7"), host::kEdgeTop);
}

using AppBarTest = HostTest;

TEST_F(AppBarTest, RefreshPosMovesTheWindowToTheEdgeAndStoresItsPosition) {
  MakeWindow(0, 0, 0, 20, 20);
  MakeWindow(1, 50, 50, 100, 40);
  const QRect screen = QGuiApplication::primaryScreen()->geometry();
  Run({"window.1.appbar.enable(1)", "window.1.appbar.refreshpos(2)"});
  host::WindowSlot& slot = host::Windows(engine).at(1);
  EXPECT_TRUE(slot.appBar);
  EXPECT_EQ(slot.form->frameGeometry(), QRect(screen.right() + 1 - 100, screen.top(), 100, screen.height()));
  EXPECT_EQ(slot.positionX, static_cast<float>(screen.right() + 1 - 100) * 100.0f);
  EXPECT_EQ(slot.positionY, static_cast<float>(screen.top()) * 100.0f);
  // "setpos" leaves the window where it is.
  Run({"window.1.appbar.setpos(3, 0, 0, 300, 20)"});
  EXPECT_EQ(slot.form->frameGeometry().width(), 100);
  Run({"window.1.appbar.enable(0)"});
  EXPECT_FALSE(slot.appBar);
}

using ExceptionTest = HostTest;

// An exception (here a file that cannot be written) abandons its statement; with an
// "exception" handler the script goes on and the handler runs when the engine is
// free, without one the engine stops at once, running neither "unload" nor later lines.
TEST_F(ExceptionTest, AnExceptionWithoutHandlerEndsTheEngine) {
  const std::string save = "draw.&i.save(\"/nonexistent-folder/q.bmp\")";
  MakeWindow(0, 0, 0, 20, 20);
  testing::internal::CaptureStderr();
  Run({"&i = -1", "note.before", save, "note.after"},
      {"event.exception", "note.exception", "event.end", "event.unload", "note.unload", "event.end"});
  lang::ProcessEventQueue(engine);
  EXPECT_EQ(Notes(), "before,after,exception");
  EXPECT_FALSE(engine.state.terminating);

  Run({"&i = -1", "note.before", save, "note.after"}, {"event.unload", "note.unload", "event.end"});
  const std::string said = testing::internal::GetCapturedStderr();
  EXPECT_EQ(Notes(), "before");
  EXPECT_TRUE(engine.state.terminating);
  EXPECT_FALSE(host::Windows(engine).Exists(0));
  EXPECT_NE(said.find("no exception handler: the engine stops"), std::string::npos) << said;
}

}  // namespace
}  // namespace hosttest
