// The idle processing: one queued event per pass, position following with the
// skip-once index, delayed events waking the loop when due, and no busy waiting on
// entries that can never be delivered.
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include "HostFixture.h"

namespace hosttest {
namespace {

using IdleTest = HostTest;

// Runs the real event loop (with the idle processing installed) for a while.
void RunLoopFor(int milliseconds) {
  QEventLoop loop;
  QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
  loop.exec();
}

TEST_F(IdleTest, OneQueuedEventPerPass) {
  Load({"event.a", "note.a()", "event.end", "event.b", "note.b()", "event.end"});
  engine.state.currentLine = 0;  // busy: both are queued
  lang::FireEvent(engine, "a", false, -1, false);
  lang::FireEvent(engine, "b", false, -1, false);
  engine.state.currentLine = -1;
  idle.MyIdleHandler();
  EXPECT_EQ(Notes(), "a");
  idle.MyIdleHandler();
  EXPECT_EQ(Notes(), "b");
}

TEST_F(IdleTest, PositionFollowingSkipsTheSkipOnceWindowOnce) {
  Load({"event.x", "event.end"});
  host::TrazIvorizWin* form = MakeWindow(0, 10, 10, 50, 40);
  host::WindowTable& windows = host::Windows(engine);
  windows.at(0).positionX = 7050;  // 70.5 px: whole pixels are kept
  windows.at(0).positionY = 3000;
  windows.skipOnce = 0;
  idle.MyIdleHandler();
  EXPECT_EQ(form->pos(), QPoint(10, 10));
  EXPECT_EQ(windows.skipOnce, -1);
  idle.MyIdleHandler();
  EXPECT_EQ(form->pos(), QPoint(70, 30));
}

TEST_F(IdleTest, DelayedEventRunsWhenDueInTheLoop) {
  Load({"event.go", "doevent.later(150)", "event.end", "event.later", "note.later(time.chrono.stop())",
        "event.end"});
  idle.Install();
  lang::FireEvent(engine, "go", true, -1, false);
  host::State(engine).chronoStart = engine.host().TickCount();
  RunLoopFor(60);
  EXPECT_EQ(Notes(), "");
  RunLoopFor(400);
  std::string notes = Notes();
  ASSERT_EQ(notes.substr(0, 6), "later=");
  EXPECT_GE(std::stoi(notes.substr(6)), 150);
}

// An entry for an event the script never declared stays queued for good; the loop
// must still sleep rather than spin on it.
TEST_F(IdleTest, UndeliverableEntryDoesNotKeepTheLoopBusy) {
  Load({"event.go", "doevent.nosuch()", "event.end"});
  idle.Install();
  lang::FireEvent(engine, "go", true, -1, false);
  ASSERT_EQ(engine.queue.size(), 1u);
  RunLoopFor(200);
  EXPECT_LT(idle.passCount(), 20);
  EXPECT_EQ(engine.queue.size(), 1u);
}

TEST_F(IdleTest, BoosterKeepsTheLoopBusyUntilCleared) {
  Load({"event.go", "app.booster(1)", "event.end", "event.stop", "app.booster(0)", "event.end"});
  idle.Install();
  lang::FireEvent(engine, "go", true, -1, false);
  RunLoopFor(100);
  int busy = idle.passCount();
  EXPECT_GT(busy, 100);
  lang::FireEvent(engine, "stop", true, -1, false);
  RunLoopFor(100);
  EXPECT_LT(idle.passCount() - busy, 20);
}

}  // namespace
}  // namespace hosttest
