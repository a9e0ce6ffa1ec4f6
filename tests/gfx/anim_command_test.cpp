// The anim command and the animation engine on offscreen windows: motion settings
// as scripts read and write them, ticks run one by one (the engine's clock is the
// test), edge hits with their events, the timer that stops at rest, and throws of
// dragged windows synthesised with QTest.
#include <QGuiApplication>
#include <QScreen>
#include <QTest>

#include "host/HostFixture.h"
#include "gfx/AnimEngine.h"

namespace hosttest {
namespace {

// Each handler notes one word, so Notes() lists the events in the order they ran. In the expected
// notes a side hit is always followed by the general screenborder hit, and "error" comes from the
// script error event.
const std::vector<std::string> kAnimEvents = {
    "event.anim:start", "note.start()", "event.end",
    "event.anim:move", "note.move()", "event.end",
    "event.anim:end", "note.end()", "event.end",
    "event.hit:screenborder:right", "note.right()", "event.end",
    "event.hit:screenborder:left", "note.left()", "event.end",
    "event.hit:screenborder:bottom", "note.bottom()", "event.end",
    "event.hit:screenborder:top", "note.top()", "event.end",
    "event.hit:screenborder", "note.hit()", "event.end",
    "event.error", "note.error()", "event.end",
};

// Window 0 sits at 0,0 (60 by 40) and window 1 at 100,100 (50 by 40). Slot positions are kept in
// hundredths of a pixel, so window 1 starts at 10000,10000. Speeds are scaled the same way:
// speed(5) is 500 per tick.
class AnimTest : public HostTest {
 protected:
  AnimTest() {
    MakeWindow(0, 0, 0, 60, 40);
    MakeWindow(1, 100, 100, 50, 40);
  }

  // Runs the lines in one handler, with the animation events declared.
  void Run(const std::vector<std::string>& lines) { HostTest::Run(lines, kAnimEvents); }
  // Reads run with the same animation handlers loaded as Run uses, so an error raised by the
  // expression is noted as well.
  std::string Eval(const std::string& expression) { return HostTest::Eval(expression, kAnimEvents); }

  // This is the animation engine of the test's own engine; the tests call TickWindow on it
  // directly instead of waiting for its timer.
  gfx::AnimEngine& Anim() { return gfx::AnimEngine::Of(engine); }
  host::WindowSlot& Slot(int index) { return host::Windows(engine).at(index); }
  // The edge cases bound window 1 by this size minus the window's own 50 by 40.
  QSize Screen() { return QGuiApplication::primaryScreen()->geometry().size(); }
};

// The cases pin how a heading reads back: the value read is 270 minus the value set, so
// direction(0) reads 270 and direction(700) gives -430, shown as -70. A left turn then takes 90
// off that reading and a right turn adds 90.
TEST_F(AnimTest, SettingsAsScriptsSeeThem) {
  struct Case {
    std::vector<std::string> lines;
    const char* read;
    const char* expected;
  } cases[] = {
      {{}, "anim.1.sensibility()", "-1"},  // a new window does not animate
      {{}, "anim.1.friction()", "-1"},
      {{"anim.1.direction(0)"}, "anim.1.direction()", "270"},
      {{"anim.1.direction(700)"}, "anim.1.direction()", "-70"},
      {{"anim.1.direction(90)", "anim.1.turn.left(90)"}, "anim.1.direction()", "90"},
      {{"anim.1.direction(270)", "anim.1.turn.left(90)"}, "anim.1.direction()", "270"},
      {{"anim.1.direction(-30)", "anim.1.turn.right(90)"}, "anim.1.direction()", "30"},
      {{"anim.main.speed(7)"}, "anim.main.speed()", "7"},
      {{"anim.1.friction(3)"}, "anim.1.friction()", "3"},
      {{"anim.1.sensibility(2*5)"}, "anim.1.sensibility()", "10"},
  };
  // The setting lines run in one handler first, and the read is evaluated afterwards, each case on
  // the same window 1.
  for (const Case& c : cases) {
    if (!c.lines.empty()) Run(c.lines);
    EXPECT_EQ(Eval(c.read), c.expected) << c.read;
  }
  // The slot holds hundredths, so -250 is -2.5, which reads as -2 when cut toward zero.
  Slot(1).animation.speed = -250;
  EXPECT_EQ(Eval("anim.1.speed()"), "-2");  // truncated toward zero
}

TEST_F(AnimTest, UnknownWindowIsReported) {
  Run({"note.r(anim.7.speed())"});
  EXPECT_EQ(Notes(), "error,r");
  // The bad window raises the error event first, and note.r then runs with an empty value.
  EXPECT_NE(engine.state.lastError.find("The window index is invalid."), std::string::npos);
}

// move(n) shifts the stored position by n hundredths against the heading, and move.along shifts it
// with the heading. Direction 0 points right, so X goes 10000 to 9900 to 10200, Y stays put and no
// event is raised.
TEST_F(AnimTest, MoveShiftsTheStoredPositionOnce) {
  Run({"anim.1.direction(0)", "anim.1.move(100)"});  // against the heading: left
  EXPECT_FLOAT_EQ(Slot(1).positionX, 9900);
  Run({"anim.1.move.along(300)"});  // along it: right
  EXPECT_FLOAT_EQ(Slot(1).positionX, 10200);
  EXPECT_NEAR(Slot(1).positionY, 10000, 0.01);
  EXPECT_EQ(Notes(), "");
  Slot(1).positionX = -1.0f;  // not known yet: taken from the window first
  // move(0) still fills in the unknown position, taking 100 px from the form as 10000.
  Run({"anim.1.move(0)"});
  EXPECT_FLOAT_EQ(Slot(1).positionX, 10000);
}

TEST_F(AnimTest, FrictionSlowsTickByTickAndTheTimerStopsAtRest) {
  // Friction f takes 10·f off the speed each tick before stepping. A speed of 500 with friction 1
  // gives steps of 490, 480 … 10, 0 hundredths, 50 in all. The 51st tick disables the window and
  // raises end instead of move.
  Run({"anim.1.sensibility(1)", "anim.1.friction(1)", "anim.1.direction(0)", "anim.1.speed(5)"});
  EXPECT_TRUE(Anim().active());
  std::vector<float> steps;
  // The 60-tick cap only keeps a runaway motion from looping forever.
  for (int tick = 0; tick < 60 && Anim().Enabled(1); ++tick) {
    float before = Slot(1).positionX;
    Anim().TickWindow(1);
    if (Anim().Enabled(1)) steps.push_back((Slot(1).positionX - before) / 100.0f);
  }
  ASSERT_EQ(steps.size(), 50u);
  EXPECT_FLOAT_EQ(steps[0], 4.9f);
  EXPECT_FLOAT_EQ(steps[1], 4.8f);
  EXPECT_FLOAT_EQ(steps[49], 0.0f);
  std::string expected;
  for (int i = 0; i < 50; ++i) expected += "move,";
  EXPECT_EQ(Notes(), expected + "end");
  EXPECT_FALSE(Anim().active());
  // The steps add up to 12250 hundredths, so the form lands 122 px right of 100.
  idle.MyIdleHandler();  // the window follows its stored position
  EXPECT_EQ(host::Windows(engine).at(1).form->pos(), QPoint(100 + 122, 100));
}

TEST_F(AnimTest, NothingHappensUntilTheSensibilityIsAboveZero) {
  Run({"anim.1.direction(0)", "anim.1.speed(5)"});
  // While sensibility is -1, a tick leaves the position and the notes untouched.
  Anim().TickWindow(1);
  EXPECT_FLOAT_EQ(Slot(1).positionX, 10000);
  EXPECT_TRUE(Anim().Enabled(1));  // the timer stays on, parked: nothing ticks for it
  EXPECT_FALSE(Anim().active());
  Run({"anim.1.sensibility(1)"});
  EXPECT_TRUE(Anim().active());
  Anim().TickWindow(1);
  EXPECT_FLOAT_EQ(Slot(1).positionX, 10510);  // friction -1: 500 + 10
  EXPECT_EQ(Notes(), "move");
}

// At speed 10 a window moves 1000 hundredths per tick, so a start 300 short of an edge overshoots
// it by 700. The position is clamped to the edge, or kept 700 past it when canGoOut is set; either
// way the heading is reflected.
TEST_F(AnimTest, EdgesClampReflectAndRaiseTheirEvents) {
  int maxLeft = Screen().width() - 50, maxTop = Screen().height() - 40;
  struct Case {
    const char* what;
    int angle;
    float x, y;
    bool canGoOut;
    float expectX, expectY;
    int expectHeading;
    const char* notes;
  } cases[] = {
      {"right edge", 0, 100.0f * maxLeft - 300, 5000, false, 100.0f * maxLeft, 5000, 90, "move,right,hit"},
      {"left edge", 180, 300, 5000, false, 0, 5000, 270, "move,left,hit"},
      {"bottom edge", 270, 5000, 100.0f * maxTop - 300, false, 5000, 100.0f * maxTop, 180, "move,bottom,hit"},
      {"top edge", 90, 5000, 300, false, 5000, 0, 0, "move,top,hit"},
      {"corner: both hits in one tick", 315, 100.0f * maxLeft - 300, 100.0f * maxTop - 300, false,
       100.0f * maxLeft, 100.0f * maxTop, 135, "move,right,hit,bottom,hit"},
      {"can go out: not clamped, still reflected", 0, 100.0f * maxLeft - 300, 5000, true, 100.0f * maxLeft + 700,
       5000, 90, "move,right,hit"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Slot(1).canGoOut = c.canGoOut;
    Slot(1).positionX = c.x;
    Slot(1).positionY = c.y;
    // Friction 0 keeps the speed at 1000 through the single tick.
    Run({"anim.1.sensibility(1)", "anim.1.friction(0)", "anim.1.direction(" + std::to_string(c.angle) + ")",
         "anim.1.speed(10)"});
    Anim().TickWindow(1);
    EXPECT_NEAR(Slot(1).positionX, c.expectX, 1.0f);
    EXPECT_NEAR(Slot(1).positionY, c.expectY, 1.0f);
    EXPECT_EQ(Slot(1).animation.direction, c.expectHeading);
    EXPECT_EQ(Notes(), c.notes);
  }
}

TEST_F(AnimTest, ParentWindowBoundsTheMotion) {
  // This makes window 1 a child of window 0; the parent's size, not the screen, then bounds it.
  Run({"note.r(window.1.parent(main))"});
  Notes();
  ASSERT_EQ(Slot(1).parentIndex, 0);
  // Resizing the parent to 200 wide puts the right bound at 150 px (15000). Speed 20 moves 2000
  // from 14000, which is clamped to 15000.
  host::Windows(engine).at(0).form->resize(200, 100);
  Slot(1).positionX = 14000;  // W = 200 - 50
  Slot(1).positionY = 1000;
  Run({"anim.1.sensibility(1)", "anim.1.friction(0)", "anim.1.direction(0)", "anim.1.speed(20)"});
  Anim().TickWindow(1);
  EXPECT_FLOAT_EQ(Slot(1).positionX, 15000);
  EXPECT_EQ(Notes(), "move,right,hit");
}

TEST_F(AnimTest, TheSharedTimerRunsTheTicksAndStops) {
  // Friction 10 takes 100 off per tick, so window 0 (100) and window 1 (200) both reach rest
  // within a few ticks.
  Run({"anim.1.sensibility(1)", "anim.1.friction(10)", "anim.1.direction(0)", "anim.1.speed(2)",
       "anim.main.sensibility(1)", "anim.main.friction(10)", "anim.main.speed(1)"});
  ASSERT_TRUE(Anim().active());
  // This waits up to 3 s, processing events, while the shared timer ticks both windows to rest on
  // its own.
  QTRY_VERIFY_WITH_TIMEOUT(!Anim().active(), 3000);
  // Window 0: 100 -> 0 (one move), then end; window 1: 200 -> 100 -> 0, then end.
  std::string notes = Notes();
  auto count = [&](const std::string& word) {
    int n = 0;
    for (size_t at = notes.find(word); at != std::string::npos; at = notes.find(word, at + 1)) ++n;
    return n;
  };
  EXPECT_EQ(count("move"), 3) << notes;
  EXPECT_EQ(count("end"), 2) << notes;
  // Window 1 moved 100 on its first tick and 0 on its second.
  EXPECT_FLOAT_EQ(Slot(1).positionX, 10000 + 100);
}

TEST_F(AnimTest, UnloadingAWindowStopsItsTimer) {
  Run({"anim.1.speed(5)"});
  ASSERT_TRUE(Anim().Enabled(1));
  // Unloading clears the window's enabled flag and leaves the engine inactive.
  host::UnloadWindow(engine, 1);
  EXPECT_FALSE(Anim().Enabled(1));
  EXPECT_FALSE(Anim().active());
  host::CreateScriptWindow(engine, 1);
  EXPECT_FALSE(Anim().Enabled(1));  // a new window starts at rest
}

TEST_F(AnimTest, ANewWindowKeepsOnlyTheHeadingOfItsSlot) {
  // Recreating index 1 keeps only the heading, so direction 10 still reads as 260. Sensibility and
  // friction go back to -1 and speed to 0.
  Run({"window.1.close()", "&w = window.create(1)", "anim.&w.direction(10)", "anim.&w.sensibility(5)",
       "anim.&w.friction(3)", "anim.&w.speed(2)", "window.&w.close()", "&w = window.create(1)",
       "note.w(&w)", "note.d(anim.&w.direction())", "note.s(anim.&w.sensibility())",
       "note.f(anim.&w.friction())", "note.v(anim.&w.speed())"});
  EXPECT_EQ(Notes(), "w=1,d=260,s=-1,f=-1,v=0");
  EXPECT_FALSE(Anim().Enabled(1));
}

// Window 1 (movable, at 100,100) is pressed at client 10,10, dragged after 200 ms
// through three points (10 px right and 1 px down each) and released at the last:
// the cursor samples give dx = -10, dy = -1 (right and a little down).
TEST_F(AnimTest, ThrowingADraggedWindowStartsItsMotion) {
  QSize screen = Screen();
  // This is the speed a throw gets at sensibility 1000. For a 1920 by 1080 screen it is 19200 +
  // 1080 = 20280; sensibility s scales it by s/1000.
  int32_t fullSpeed = screen.width() * 10 + screen.height() * 1;
  // For the free throw, atan2(-1,-10) is about -174.3°. Adding 90 gives -84.3, truncated to -84,
  // and adding 360 gives 276.
  struct Case {
    const char* what;
    int axis, sensibility;
    const char* notes;
    int heading, speed;
  } cases[] = {
      {"free throw: atan2(-1, -10) + 90 truncated, normalised", 0, 10, "start", 276, fullSpeed * 10 / 1000},
      {"horizontal only", 1, 10, "start", 270, fullSpeed * 10 / 1000},
      {"vertical only", 2, 1000, "start", 0, fullSpeed},
      {"sensibility not above 0: no throw", 0, -1, "", 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    host::UnloadWindow(engine, 1);  // a fresh window 1 for each throw
    // This runs the old form's pending deferred deletion before a new window takes index 1.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    host::TrazIvorizWin* form = MakeWindow(1, 100, 100, 50, 40);
    Run({"anim.1.sensibility(" + std::to_string(c.sensibility) + ")"});
    Slot(1).movable = true;
    Slot(1).dragAxis = c.axis;
    // The press, a 200 ms clock advance and three moves of 10 px right and 1 px down make the
    // cursor samples. The release at the last point then decides the throw.
    QTest::mousePress(form, Qt::LeftButton, {}, QPoint(10, 10));
    AdvanceClock(200);
    for (QPoint point : {QPoint(20, 11), QPoint(30, 12), QPoint(40, 13)}) QTest::mouseMove(form, point);
    idle.MyIdleHandler();  // the window follows the drag
    QTest::mouseRelease(form, Qt::LeftButton, {}, QPoint(40, 13));
    EXPECT_EQ(Notes(), c.notes);
    // Only a throw with positive speed enables the timer. At sensibility -1 nothing starts and no
    // start event is noted.
    EXPECT_EQ(Anim().Enabled(1), c.speed > 0);
    if (c.speed > 0) {
      EXPECT_EQ(Slot(1).animation.direction, c.heading);
      EXPECT_EQ(Slot(1).animation.speed, c.speed);
    }
  }
}

}  // namespace
}  // namespace hosttest
