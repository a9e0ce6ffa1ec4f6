// The script window form: mouse presses, drags with the 180 ms rule and the movable
// axes, clicks, right-click closing, double click and wheel, driven with QTest on
// offscreen windows.
#include <QTest>

#include "HostFixture.h"

namespace hosttest {
namespace {

// Each handler only notes its own name, so Notes() gives the order in which events were raised.
// Both "rightclick" and "right:click", and both "doubleclick" and "dblclick", are declared so a
// test can see that each of the pair is raised.
const std::vector<std::string> kMouseScript = {
    "event.mouse:down", "note.down()", "event.end",
    "event.mouse:up", "note.up()", "event.end",
    "event.mouse:click", "note.click()", "event.end",
    "event.move", "note.move()", "event.end",
    "event.mouse:rightclick", "note.rightclick()", "event.end",
    "event.mouse:right:click", "note.right:click()", "event.end",
    "event.mouse:doubleclick", "note.doubleclick()", "event.end",
    "event.mouse:dblclick", "note.dblclick()", "event.end",
    "event.mouse:wheel:up", "note.wheelup()", "event.end",
    "event.mouse:wheel:down", "note.wheeldown()", "event.end",
    "event.unload", "note.unload()", "event.end",
    "event.terminate", "note.terminate()", "event.end",
};

using MouseTest = HostTest;

// With no clock advance and no movement between press and release, the events come as down, up and
// then click.
TEST_F(MouseTest, PressAndReleaseInPlaceClicks) {
  Load(kMouseScript);
  host::TrazIvorizWin* form = MakeWindow(0, 100, 100, 50, 40);
  QTest::mousePress(form, Qt::LeftButton, {}, QPoint(5, 5));
  QTest::mouseRelease(form, Qt::LeftButton, {}, QPoint(5, 5));
  EXPECT_EQ(Notes(), "down,up,click");
}

// Each row drags window 0 (at 100,100, 50 x 40) from client point 10,10 by dx,dy
// after `elapsed` ms and releases it.
struct DragCase {
  const char* what;
  // Milliseconds the test clock is moved on between the press and the move; the rows put it on
  // either side of 180.
  uint32_t elapsed;
  // Copied into the slot's dragAxis; the rows use 0 for both axes, 1 for horizontal only and 2 for
  // vertical only.
  int axis;
  bool canGoOut;
  int dx, dy;
  // Window position expected after the release.
  int expectLeft, expectTop;
  const char* expectNotes;
};

// Worked example: row two moves the pointer from 10,10 to 40,30 after 200 ms, so the window goes
// from 100,100 to 130,120. Row five moves it by -300, which would give -200, but the edge holds
// the left at 0 unless canGoOut is set.
const DragCase kDrags[] = {
    {"within 180 ms nothing moves; the window did not move, so it clicks", 100, 0, false, 30, 20, 100, 100,
     "down,up,click"},
    {"after 180 ms the window follows; a dragged window does not click", 200, 0, false, 30, 20, 130, 120,
     "down,move,up"},
    {"axis 1 follows horizontally only", 200, 1, false, 30, 20, 130, 100, "down,move,up"},
    {"axis 2 follows vertically only", 200, 2, false, 30, 20, 100, 120, "down,move,up"},
    {"the left screen edge stops the window", 200, 0, false, -300, 0, 0, 100, "down,move,up"},
    {"can-go-out lets it pass the edge", 200, 0, true, -300, 0, -200, 100, "down,move,up"},
};

TEST_F(MouseTest, DragsFollowTheRules) {
  for (const DragCase& drag : kDrags) {
    SCOPED_TRACE(drag.what);
    // Each row loads the script afresh and makes a new window 0, so the notes and drag state of
    // one row cannot reach the next.
    Load(kMouseScript);
    host::TrazIvorizWin* form = MakeWindow(0, 100, 100, 50, 40);
    host::WindowSlot& slot = host::Windows(engine).at(0);
    slot.dragAxis = drag.axis;
    slot.canGoOut = drag.canGoOut;
    // One idle pass applies position following before the drag, so the check below confirms the
    // window starts at 100,100.
    idle.MyIdleHandler();
    ASSERT_EQ(form->pos(), QPoint(100, 100));

    QTest::mousePress(form, Qt::LeftButton, {}, QPoint(10, 10));
    // The clock is advanced before the move so the 180 ms rule sees the elapsed time when the
    // pointer moves.
    AdvanceClock(drag.elapsed);
    QTest::mouseMove(form, QPoint(10 + drag.dx, 10 + drag.dy));
    // The idle pass here is what moves the window after the pointer moves. The release comes after
    // it, so the position checked below is the dragged one.
    idle.MyIdleHandler();  // position following
    QTest::mouseRelease(form, Qt::LeftButton, {}, QPoint(10 + drag.dx, 10 + drag.dy));
    EXPECT_EQ(form->pos(), QPoint(drag.expectLeft, drag.expectTop));
    // Moves raise "mouse:move" too; it is not declared here, so only the rest shows.
    EXPECT_EQ(Notes(), drag.expectNotes);
    // Window 0 is unloaded and its deferred deletion is flushed, so the form is gone before the
    // next row makes a new window 0.
    host::UnloadWindow(engine, 0);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
}

TEST_F(MouseTest, RightClickClosesWindowZeroUnlessAutoCloseIsOff) {
  Load(kMouseScript);
  host::TrazIvorizWin* form = MakeWindow(0, 10, 10, 50, 40);
  // With rightClickClose off, a right click on window 0 raises only the two right-click events.
  // Once it is on, the same click unloads the window and terminates the engine instead.
  host::Windows(engine).at(0).rightClickClose = false;
  QTest::mouseClick(form, Qt::RightButton, {}, QPoint(5, 5));
  EXPECT_EQ(Notes(), "rightclick,right:click");
  EXPECT_FALSE(engine.state.terminating);

  host::Windows(engine).at(0).rightClickClose = true;
  QTest::mouseClick(form, Qt::RightButton, {}, QPoint(5, 5));
  EXPECT_EQ(Notes(), "unload,terminate");
  EXPECT_TRUE(engine.state.terminating);
  EXPECT_FALSE(host::Windows(engine).Exists(0));
}

TEST_F(MouseTest, RightClickUnloadsAnotherWindowOnly) {
  Load(kMouseScript);
  MakeWindow(0, 10, 10, 50, 40);
  host::TrazIvorizWin* other = MakeWindow(1, 100, 10, 50, 40);
  // On a window other than 0, the close unloads that window alone, and window 0 and the engine
  // carry on.
  host::Windows(engine).at(1).rightClickClose = true;
  QTest::mouseClick(other, Qt::RightButton, {}, QPoint(5, 5));
  EXPECT_FALSE(host::Windows(engine).Exists(1));
  EXPECT_TRUE(host::Windows(engine).Exists(0));
  EXPECT_FALSE(engine.state.terminating);
  EXPECT_EQ(Notes(), "unload");  // unloading a window raises "unload" for it
}

TEST_F(MouseTest, DoubleClickAndWheel) {
  Load(kMouseScript);
  host::TrazIvorizWin* form = MakeWindow(0, 10, 10, 50, 40);
  host::Windows(engine).at(0).movable = false;
  QTest::mouseDClick(form, Qt::LeftButton, {}, QPoint(5, 5));
  EXPECT_EQ(Notes(), "doubleclick,dblclick,down");
  // A vertical angle delta of -120 raises "wheel:down" and +120 raises "wheel:up".
  QWheelEvent down(QPointF(5, 5), form->mapToGlobal(QPointF(5, 5)), QPoint(), QPoint(0, -120), Qt::NoButton,
                   Qt::NoModifier, Qt::NoScrollPhase, false);
  QCoreApplication::sendEvent(form, &down);
  QWheelEvent up(QPointF(5, 5), form->mapToGlobal(QPointF(5, 5)), QPoint(), QPoint(0, 120), Qt::NoButton,
                 Qt::NoModifier, Qt::NoScrollPhase, false);
  QCoreApplication::sendEvent(form, &up);
  EXPECT_EQ(Notes(), "wheeldown,wheelup");
}

// A window name is appended to the events of its window; two windows of one name
// share the handler.
TEST_F(MouseTest, WindowNamesSelectHandlers) {
  // Windows 1 and 2 are both named "btn", so each of their presses runs the named handler and
  // never the plain one.
  Load({"event.mouse:down:btn", "note.btn()", "event.end", "event.mouse:down", "note.plain()", "event.end"});
  MakeWindow(0, 10, 10, 50, 40);
  host::TrazIvorizWin* first = MakeWindow(1, 100, 10, 50, 40);
  host::TrazIvorizWin* second = MakeWindow(2, 200, 10, 50, 40);
  host::Windows(engine).at(1).name = "btn";
  host::Windows(engine).at(2).name = "btn";
  QTest::mousePress(first, Qt::LeftButton, {}, QPoint(5, 5));
  QTest::mouseRelease(first, Qt::LeftButton, {}, QPoint(5, 5));
  QTest::mousePress(second, Qt::LeftButton, {}, QPoint(5, 5));
  QTest::mouseRelease(second, Qt::LeftButton, {}, QPoint(5, 5));
  EXPECT_EQ(Notes(), "btn,btn");
}

}  // namespace
}  // namespace hosttest
