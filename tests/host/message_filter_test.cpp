// The application filter and the window message map: the global mouse and key
// events with their name suffixes, window moves, the focus hold-off, and the end
// of the session by SIGTERM.
#include <signal.h>

#include <QMoveEvent>
#include <QTest>

#include "HostFixture.h"
#include "host/HostState.h"

namespace hosttest {
namespace {

class FilterTest : public HostTest {
 protected:
  // Window 0 named "app" with a window "kid" placed inside it.
  host::TrazIvorizWin* MakeParentAndChild() {
    MakeWindow(0, 10, 10, 200, 150);
    host::Windows(engine).at(0).name = "app";
    lang::FireEvent(engine, "go", true, 0, false);
    return host::Windows(engine).at(1).form;
  }
};

TEST_F(FilterTest, ClickOnAChildWindowRaisesTheGlobalButtonEventsFirst) {
  std::vector<std::string> script = {"event.go", "window.main.create(1,kid,0,0,0,0)", "window.1.pos(20,20,60,40)",
                                     "event.end"};
  for (const std::string& line :
       Handlers({"mouse:global:lbutton:down:app", "mouse:global:left:down", "mouse:global:lbutton:up:app",
                 "mouse:global:left:up", "mouse:global:rbutton:down:app", "mouse:global:right:down",
                 "mouse:global:rbutton:up:app", "mouse:global:right:up", "mouse:global:lbutton:dblclick:app",
                 "mouse:global:left:dblclick", "mouse:down:kid",
                 // names the suffix rules exclude: raising them would be a fault
                 "mouse:global:lbutton:down", "mouse:global:left:down:app", "mouse:global:right:down:app"}))
    script.push_back(line);
  Load(script);
  host::TrazIvorizWin* kid = MakeParentAndChild();
  ASSERT_NE(kid, nullptr);
  ASSERT_EQ(kid->parentWidget(), host::Windows(engine).at(0).form);

  QTest::mouseClick(kid, Qt::LeftButton, {}, QPoint(5, 5));
  EXPECT_EQ(Seen(),
            "mouse:global:lbutton:down:app,mouse:global:left:down,mouse:down:kid,"
            "mouse:global:lbutton:up:app,mouse:global:left:up");
  QTest::mouseClick(kid, Qt::RightButton, {}, QPoint(5, 5));
  EXPECT_EQ(Seen(),
            "mouse:global:rbutton:down:app,mouse:global:right:down,"
            "mouse:global:rbutton:up:app,mouse:global:right:up");
  QTest::mouseDClick(kid, Qt::LeftButton, {}, QPoint(5, 5));
  std::string notes = Seen();
  EXPECT_NE(notes.find("mouse:global:lbutton:dblclick:app,mouse:global:left:dblclick"), std::string::npos) << notes;
  // An event the engine sends itself is no input from the desktop.
  QMouseEvent own(QEvent::MouseButtonPress, QPointF(5, 5), QPointF(5, 5), Qt::LeftButton, Qt::LeftButton, {});
  QCoreApplication::sendEvent(kid, &own);
  EXPECT_EQ(Seen(), "mouse:down:kid");
}

TEST_F(FilterTest, APressOnAnInactiveWindowActivatesItFirst) {
  Load(Handlers({"mouse:global:activate", "mouse:global:left:down"}));
  host::TrazIvorizWin* main = MakeWindow(0, 10, 10, 50, 40);
  host::TrazIvorizWin* other = MakeWindow(1, 100, 10, 50, 40);
  QApplication::setActiveWindow(other);
  if (QApplication::activeWindow() != other) GTEST_SKIP() << "this display activates no windows";
  QTest::mousePress(main, Qt::LeftButton, {}, QPoint(5, 5));
  QApplication::setActiveWindow(main);
  QTest::mouseRelease(main, Qt::LeftButton, {}, QPoint(5, 5));
  QTest::mousePress(main, Qt::LeftButton, {}, QPoint(5, 5));
  QTest::mouseRelease(main, Qt::LeftButton, {}, QPoint(5, 5));
  EXPECT_EQ(Seen(), "mouse:global:activate,mouse:global:left:down,mouse:global:left:down");
}

TEST_F(FilterTest, KeysStoreTheLastGlobalKeyOncePerKeyWhereverTheyAreTyped) {
  std::vector<std::string> script = {"event.go", "window.main.create(1,kid,0,0,0,0)", "event.end",
                                     "event.keyboard:global:down:app", "note.down(keyboard.global.code())",
                                     "event.end", "event.keyboard:global:up:app", "note.up(keyboard.global.code())",
                                     "event.end"};
  for (const std::string& line : Handlers({"keyboard:global:down", "keyboard:global:up"})) script.push_back(line);
  Load(script);
  host::TrazIvorizWin* kid = MakeParentAndChild();
  QWindow* window = host::Windows(engine).at(0).form->windowHandle();
  ASSERT_NE(window, nullptr);

  QTest::simulateEvent(window, true, Qt::Key_B, {}, "b", false);
  QTest::simulateEvent(window, true, Qt::Key_B, {}, "b", true);   // held: the desktop repeats it
  QTest::simulateEvent(window, false, Qt::Key_B, {}, "b", true);  // the repeat's release
  QTest::simulateEvent(window, false, Qt::Key_B, {}, "b", false);
  EXPECT_EQ(Notes(), "down=66,down=66,up=66");
  EXPECT_EQ(host::State(engine).lastGlobalKeyCode, 66);

  // A key typed into a control that ignores it travels on to the child window and
  // to window 0 as the same event, yet counts once.
  auto* control = new QWidget(kid);
  control->setFocusPolicy(Qt::StrongFocus);
  control->show();
  control->setFocus();
  ASSERT_EQ(window->focusObject(), control);
  QTest::simulateEvent(window, true, Qt::Key_Up, {}, "", false);
  QTest::simulateEvent(window, false, Qt::Key_Up, {}, "", false);
  EXPECT_EQ(Notes(), "down=38,up=38");
  EXPECT_EQ(host::State(engine).lastGlobalKeyCode, 38);
}

TEST_F(FilterTest, MovesRaiseTheirEventsOnceAndTheDesktopsOwnMovesMore) {
  std::vector<std::string> script = {"event.go", "window.create(1,kid,0,0,0,0)", "event.end"};
  for (const std::string& line :
       Handlers({"window:moved:app", "window:move:kid", "winmove", "window:moving:kid", "window:sizing:kid"}))
    script.push_back(line);
  Load(script);
  MakeParentAndChild();
  host::TrazIvorizWin* kid = host::Windows(engine).at(1).form;
  kid->setGeometry(300, 200, 40, 30);
  QCoreApplication::processEvents();
  Notes();

  kid->move(320, 210);
  QCoreApplication::processEvents();  // the desktop confirms the move: nothing more
  EXPECT_EQ(Seen(), "window:moved:app,window:move:kid,winmove");

  // The desktop moving or sizing the window by itself (a drag of its frame) says so
  // first: the platform window changes under the form.
  kid->windowHandle()->setPosition(330, 215);
  QCoreApplication::processEvents();
  EXPECT_EQ(Seen(), "window:moved:app,window:moving:kid,window:move:kid,winmove");
  kid->windowHandle()->resize(70, 30);
  QCoreApplication::processEvents();
  EXPECT_EQ(Seen(), "window:moved:app,window:sizing:kid");
}

TEST_F(FilterTest, FocusEventsWaitForTheHoldOff) {
  Load(Handlers({"window:gotfocus", "window:lostfocus", "window:gotfocus:kid", "window:gotfocus:inner",
                 "window:lostfocus:inner", "gotfocus", "lostfocus"}));
  host::TrazIvorizWin* main = MakeWindow(0, 10, 10, 50, 40);
  host::TrazIvorizWin* kid = MakeWindow(1, 100, 10, 50, 40);
  host::Windows(engine).at(1).name = "kid";
  // A window placed inside window 0 shares its activation but raises nothing of it.
  host::TrazIvorizWin* inner = MakeWindow(2, 0, 0, 10, 10);
  host::Windows(engine).at(2).name = "inner";
  inner->setParent(main);
  inner->show();
  auto send = [](QWidget* form, QEvent::Type type) {
    QEvent event(type);
    QCoreApplication::sendEvent(form, &event);
  };
  auto appState = [](Qt::ApplicationState state) { emit qApp->applicationStateChanged(state); };

  // Window 0 ignores its first two focus changes, the application's too meanwhile.
  appState(Qt::ApplicationActive);
  send(main, QEvent::WindowActivate);
  send(main, QEvent::WindowDeactivate);
  EXPECT_EQ(Seen(), "");
  EXPECT_EQ(main->focusHoldOff(), 0);
  send(main, QEvent::WindowActivate);
  appState(Qt::ApplicationInactive);
  send(main, QEvent::WindowDeactivate);
  EXPECT_EQ(Seen(), "window:gotfocus,lostfocus,window:lostfocus");
  // Other windows have no hold-off.
  send(kid, QEvent::WindowActivate);
  EXPECT_EQ(Seen(), "window:gotfocus:kid");
}

using SessionEndTest = HostTest;

TEST_F(SessionEndTest, SigtermStopsTheEngineThroughUnloadAndTerminateOnce) {
  Load({"event.unload", "note.unload()", "event.end", "event.terminate", "note.terminate()",
        "window.cancelclose(&cancel)", "event.end"});
  MakeWindow(0, 10, 10, 50, 40);
  // A script that refuses the stop keeps running.
  Run({"&cancel=1"}, {"event.unload", "note.unload()", "event.end", "event.terminate", "note.terminate()",
                      "window.cancelclose(&cancel)", "event.end"});
  ASSERT_EQ(::raise(SIGTERM), 0);
  QCoreApplication::processEvents();
  EXPECT_EQ(Notes(), "unload,terminate");
  EXPECT_FALSE(engine.state.terminating);

  Run({"&cancel=0"}, {"event.unload", "note.unload()", "event.end", "event.terminate", "note.terminate()",
                      "window.cancelclose(&cancel)", "event.end"});
  ASSERT_EQ(::raise(SIGTERM), 0);
  QCoreApplication::processEvents();
  ASSERT_EQ(::raise(SIGTERM), 0);  // a second signal finds the engine stopping
  QCoreApplication::processEvents();
  EXPECT_EQ(Notes(), "unload,terminate");
  EXPECT_TRUE(engine.state.terminating);
  EXPECT_FALSE(host::Windows(engine).Exists(0));
}

}  // namespace
}  // namespace hosttest
