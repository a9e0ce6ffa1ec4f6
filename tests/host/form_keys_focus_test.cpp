// The script window form: keys with the auto-repeat rule and Escape closing, the
// pointer poll's enter and exit between two windows and its global clicks, the
// "load" event, and closing with and without a cancelled close.
#include <QCursor>
#include <QTest>

#include "HostFixture.h"

namespace hosttest {
namespace {

const std::vector<std::string> kKeyScript = {
    "event.keyboard:down", "note.down(keyboard.main.code())", "event.end",
    "event.keyboard:press", "note.press(keyboard.main.char())", "event.end",
    "event.keyboard:up", "note.up()", "event.end",
    "event.unload", "note.unload()", "event.end",
};

using KeysTest = HostTest;

TEST_F(KeysTest, HeldKeyRaisesOneDownAndRepeatedPresses) {
  Load(kKeyScript);
  host::TrazIvorizWin* form = MakeWindow(0, 10, 10, 50, 40);
  QTest::sendKeyEvent(QTest::KeyAction::Press, form, Qt::Key_A, 'a', Qt::NoModifier);
  QTest::sendKeyEvent(QTest::KeyAction::Press, form, Qt::Key_A, 'a', Qt::NoModifier);  // auto-repeat
  QTest::sendKeyEvent(QTest::KeyAction::Release, form, Qt::Key_A, 'a', Qt::NoModifier);
  EXPECT_EQ(Notes(), "down=65,press=a,press=a,up");
  EXPECT_EQ(host::Windows(engine).at(0).lastKeyCode, 65);
  EXPECT_EQ(host::Windows(engine).at(0).lastKeyChar, 0);  // cleared at key up
  // After the release the same key is a new key-down.
  QTest::sendKeyEvent(QTest::KeyAction::Press, form, Qt::Key_A, 'a', Qt::NoModifier);
  EXPECT_EQ(Notes(), "down=65,press=a");
}

TEST_F(KeysTest, EscapeClosesWindowZeroAndUnloadsOthers) {
  Load(kKeyScript);
  MakeWindow(0, 10, 10, 50, 40);
  host::TrazIvorizWin* other = MakeWindow(1, 100, 10, 50, 40);
  host::Windows(engine).at(1).escapeClose = true;
  QTest::keyClick(other, Qt::Key_Escape);
  EXPECT_FALSE(host::Windows(engine).Exists(1));
  EXPECT_FALSE(engine.state.terminating);
  EXPECT_EQ(Notes(), "unload");  // unloading a window raises "unload" for it

  QTest::keyClick(host::Windows(engine).at(0).form, Qt::Key_Escape);
  EXPECT_TRUE(engine.state.terminating);
  EXPECT_EQ(Notes(), "unload");
}

TEST_F(KeysTest, KeyboardCommandReportsBadWindows) {
  Load({"event.go", "note.code(keyboard.7.code())", "note.err(system.lasterror())", "event.end",
        "event.error", "note.error()", "event.end"});
  MakeWindow(0, 10, 10, 50, 40);
  lang::FireEvent(engine, "go", true, 0, false);
  std::string notes = Notes();
  EXPECT_EQ(notes.substr(0, 6), "error,") << notes;
  EXPECT_NE(engine.state.lastError.find("The window index is invalid."), std::string::npos);
}

const std::vector<std::string> kPointerScript = {
    "event.mouse:enter", "note.enter0()", "event.end",
    "event.mouse:exit", "note.exit0()", "event.end",
    "event.mouse:enter:b", "note.enterb()", "event.end",
    "event.mouse:exit:b", "note.exitb()", "event.end",
    "event.mouse:globalclick", "note.globalclick()", "event.end",
    "event.load", "note.load()", "event.end",
};

using PointerTest = HostTest;

TEST_F(PointerTest, EnterAndExitBetweenTwoWindowsWithinOnePoll) {
  Load(kPointerScript);
  MakeWindow(0, 10, 10, 50, 40);
  host::TrazIvorizWin* b = MakeWindow(1, 200, 10, 50, 40);
  host::Windows(engine).at(1).name = "b";
  host::Windows(engine).at(0).form->clearLoadPending();
  QCursor::setPos(30, 30);
  poll.Tick();
  EXPECT_EQ(Notes(), "enter0");
  QCursor::setPos(220, 30);
  poll.Tick();
  EXPECT_EQ(Notes(), "exit0,enterb");
  QCursor::setPos(500, 500);
  poll.Tick();
  EXPECT_EQ(Notes(), "exitb");
  EXPECT_FALSE(poll.active());  // nothing left to watch
  (void)b;
}

TEST_F(PointerTest, FirstPollOfWindowZeroRaisesLoadOnce) {
  Load(kPointerScript);
  MakeWindow(0, 10, 10, 50, 40);
  QCursor::setPos(500, 500);
  poll.Tick();
  poll.Tick();
  EXPECT_EQ(Notes(), "load");
}

TEST_F(PointerTest, PressOnAnEngineWindowEndsInAGlobalClick) {
  Load(kPointerScript);
  host::TrazIvorizWin* form = MakeWindow(0, 10, 10, 50, 40);
  form->clearLoadPending();
  QCursor::setPos(500, 500);
  QTest::mousePress(form, Qt::LeftButton, {}, QPoint(5, 5));
  poll.Tick();
  EXPECT_EQ(Notes(), "");
  QTest::mouseRelease(form, Qt::LeftButton, {}, QPoint(5, 5));
  poll.Tick();
  EXPECT_EQ(Notes(), "globalclick");
}

using CloseTest = HostTest;

// A close that a "terminate" handler cancels leaves the engine running and the
// interpreter free: the next handler runs to its end (the handler that asked for
// the close ended with the nested "unload" and "terminate"). The next close raises
// "unload" and "terminate" again.
TEST_F(CloseTest, CancelledCloseKeepsTheEngineAndTheHandlerRunning) {
  Load({"event.go", "app.close()", "note.after()", "event.end",
        "event.unload", "note.unload()", "event.end",
        "event.terminate", "note.terminate()", "app.cancelclose(&cancel)", "event.end",
        "event.later", "note.later()", "note.later2()", "event.end"});
  MakeWindow(0, 10, 10, 50, 40);
  lang::WriteVariable(engine, "cancel", "1");
  lang::FireEvent(engine, "go", true, 0, false);
  EXPECT_EQ(Notes(), "unload,terminate");
  EXPECT_FALSE(engine.state.terminating);
  EXPECT_FALSE(engine.state.stopAfterLine);
  lang::FireEvent(engine, "later", false, 0, false);
  EXPECT_EQ(Notes(), "later,later2");

  lang::WriteVariable(engine, "cancel", "0");
  lang::FireEvent(engine, "go", true, 0, false);
  EXPECT_EQ(Notes(), "unload,terminate");
  EXPECT_TRUE(engine.state.terminating);
  EXPECT_FALSE(host::Windows(engine).Exists(0));
}

// A runaway script that the core gives up on stops the engine without events.
TEST_F(CloseTest, TerminationRequestedByTheCoreStopsWithoutEvents) {
  Load({"event.unload", "note.unload()", "event.end"});
  MakeWindow(0, 10, 10, 50, 40);
  MakeWindow(3, 100, 10, 50, 40);
  qtHost.RequestTerminate(engine);
  EXPECT_TRUE(engine.state.terminating);
  EXPECT_FALSE(host::Windows(engine).Exists(0));
  EXPECT_FALSE(host::Windows(engine).Exists(3));
  EXPECT_EQ(Notes(), "");
}

TEST_F(CloseTest, ClosingWindowZeroRaisesCloseThenStops) {
  Load({"event.window:close", "note.close()", "event.end", "event.unload", "note.unload()", "event.end"});
  host::TrazIvorizWin* form = MakeWindow(0, 10, 10, 50, 40);
  form->close();
  EXPECT_EQ(Notes(), "close,unload");
  EXPECT_TRUE(engine.state.terminating);
}

}  // namespace
}  // namespace hosttest
