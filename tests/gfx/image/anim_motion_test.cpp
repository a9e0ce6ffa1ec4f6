// Window motion arithmetic: ticks followed one by one, reflections, the direction
// convention, "move" and the throw.
#include <gtest/gtest.h>

#include <vector>

#include "gfx/image/AnimMotion.h"

namespace {

using gfx::Edge;
using gfx::Motion;
using gfx::MotionArea;

// One whole tick as the engine runs it: the step, then the edge tests in order.
// Returns the edges hit; `ended` tells whether the motion stopped.
std::vector<Edge> Tick(Motion& motion, float& x, float& y, MotionArea area, bool& ended) {
  // Builds the engine's order for one tick: a step, then each edge test. When the step ends the
  // motion, no edge is tested on that tick and the list of hits stays empty.
  std::vector<Edge> hits;
  // The last argument true makes StepMotion clamp the position to the area, as
  // RightEdgeClampsAndReflects shows. With false, as in CanGoOutLeavesThePositionUnclamped, it
  // does not clamp.
  ended = !gfx::StepMotion(motion, x, y, area, true);
  if (ended) return hits;
  // Each reflection changes motion.direction, so a later edge in kEdgeOrder is tested against the
  // heading the earlier one left.
  for (Edge edge : gfx::kEdgeOrder)
    if (gfx::ReflectAtEdge(edge, motion, x, y, area)) hits.push_back(edge);
  return hits;
}

// The area is in pixels, while positions are in hundredths of a pixel: x = 100000 is the right
// edge W = 1000.
const MotionArea kScreen{1000, 700};

TEST(AnimMotion, FrictionOneSlowsByATenthOfAPixelPerTickThenEndsOnce) {
  // The speed is in hundredths of a pixel per tick. Friction 1 takes 10 off before each move, so
  // the first step is 490 (4.9 px), not 500.
  Motion motion{gfx::HeadingFromScriptAngle(0), 500, 1, 1};  // moving right
  float x = 10000, y = 20000;
  std::vector<float> steps;
  int ends = 0;
  for (int tick = 0; tick < 60; ++tick) {
    float before = x;
    bool ended = false;
    Tick(motion, x, y, kScreen, ended);
    if (ended) {
      ++ends;
      break;
    }
    // Divided by 100 to turn the hundredths of the position into pixels.
    steps.push_back((x - before) / 100.0f);
  }
  ASSERT_EQ(steps.size(), 50u);  // 490, 480, ..., 10, 0: the last move has no displacement
  EXPECT_FLOAT_EQ(steps[0], 4.9f);
  EXPECT_FLOAT_EQ(steps[1], 4.8f);
  EXPECT_FLOAT_EQ(steps[48], 0.1f);
  EXPECT_FLOAT_EQ(steps[49], 0.0f);
  EXPECT_EQ(ends, 1);
  EXPECT_FLOAT_EQ(y, 20000);
  // 4.9 + 4.8 + ... + 0.1 = 0.1 * (1 + ... + 49) = 0.1 * 1225 = 122.5 px, so x ends 12250
  // hundredths past its start.
  EXPECT_FLOAT_EQ(x, 10000 + 100 * 122.5f);
}

TEST(AnimMotion, NegativeFrictionAccelerates) {
  // The Angles cases fit 270 - angle, plus one 360 when that is below 0. So script angle 270 gives
  // heading 0, which moves down, as the throw case "vertical only: down" also shows.
  Motion motion{gfx::HeadingFromScriptAngle(270), 100, -1, 1};  // moving down
  float x = 0, y = 0;
  for (int expected : {110, 120, 130}) {
    float before = y;
    ASSERT_TRUE(gfx::StepMotion(motion, x, y, kScreen, true));
    EXPECT_EQ(motion.speed, expected);
    // The displacement equals the speed already raised that tick: 110 hundredths on the first
    // step, not 100.
    EXPECT_FLOAT_EQ(y - before, static_cast<float>(expected));
  }
  EXPECT_NEAR(x, 0.0f, 1e-3);
}

TEST(AnimMotion, RightEdgeClampsAndReflects) {
  Motion motion{270, 1000, 0, 1};  // right at 10 px per tick
  float x = 99500, y = 30000;      // 5 px short of W = 1000
  bool ended = false;
  std::vector<Edge> hits = Tick(motion, x, y, kScreen, ended);
  // 99500 + 1000 = 100500 would pass W, so the clamp leaves x at 100000 before the right edge is
  // tested.
  EXPECT_FLOAT_EQ(x, 100000);  // clamped to W
  EXPECT_EQ(hits, std::vector<Edge>{Edge::kRight});
  EXPECT_EQ(motion.direction, 90);  // now moving left
  Tick(motion, x, y, kScreen, ended);
  // The reflected heading 90 moves left by the same 1000 hundredths: 100000 - 1000.
  EXPECT_FLOAT_EQ(x, 99000);
}

TEST(AnimMotion, CornerHitsBothEdgesInOneTick) {
  Motion motion{315, 1000, 0, 1};  // right and down
  float x = 99900, y = 69900;
  bool ended = false;
  std::vector<Edge> hits = Tick(motion, x, y, kScreen, ended);
  EXPECT_EQ(hits, (std::vector<Edge>{Edge::kRight, Edge::kBottom}));
  // -315 -> 45, then -45 - 180 -> 135: left and up.
  EXPECT_EQ(motion.direction, 135);
}

TEST(AnimMotion, CanGoOutLeavesThePositionUnclamped) {
  Motion motion{270, 1000, 0, 1};
  float x = 99500, y = 100;
  ASSERT_TRUE(gfx::StepMotion(motion, x, y, kScreen, false));
  // 99500 + 1000, unclamped. ReflectAtEdge still reports the right edge for a position already
  // past it.
  EXPECT_FLOAT_EQ(x, 100500);
  EXPECT_TRUE(gfx::ReflectAtEdge(Edge::kRight, motion, x, y, kScreen));
}

TEST(AnimMotion, Angles) {
  struct Case {
    int32_t got, expected;
    const char* what;
  } cases[] = {
      {gfx::HeadingFromScriptAngle(0), 270, "direction 0 is stored as 270"},
      {gfx::HeadingFromScriptAngle(700), -70, "one correction only"},
      {gfx::HeadingFromScriptAngle(-100), 370, "not normalised from above"},
      {gfx::NormaliseAngle(0 - 90), 270, "turn left 90 from 0"},
      {gfx::NormaliseAngle(300 + 90), 30, "turn right 90 from 300"},
      {gfx::NormaliseAngle(-725), 355, "several turns below 0"},
      {gfx::NormaliseAngle(int64_t{1} << 40), static_cast<int32_t>((int64_t{1} << 40) % 360), "far above"},
  };
  // Each case carries its own label, so a failure names the rule it checks.
  for (const Case& c : cases) EXPECT_EQ(c.got, c.expected) << c.what;
}

TEST(AnimMotion, MoveGoesAgainstTheHeadingUnlessAlongIsAsked) {
  Motion motion{270, 0, -1, -1};  // heading right
  float x = 5000, y = 5000;
  // MoveOnce with false moves 100 hundredths against heading 270, so x goes from 5000 to 4900.
  // Each of the next two calls passes true and moves along the heading, ending at 5100.
  gfx::MoveOnce(motion, x, y, 100, false, 0, 0);
  EXPECT_FLOAT_EQ(x, 4900);
  gfx::MoveOnce(motion, x, y, 100, true, 0, 0);
  gfx::MoveOnce(motion, x, y, 100, true, 0, 0);
  EXPECT_FLOAT_EQ(x, 5100);
  EXPECT_NEAR(y, 5000, 1e-2);
  float unknownX = -1.0f, unknownY = -1.0f;  // taken from the window first
  // The window position (12, 34) is given in pixels and stored in hundredths. The step is 0, so no
  // move follows.
  gfx::MoveOnce(motion, unknownX, unknownY, 0, false, 12, 34);
  EXPECT_FLOAT_EQ(unknownX, 1200);
  EXPECT_FLOAT_EQ(unknownY, 3400);
}

TEST(AnimMotion, ThrowFollowsTheCursorAndItsAxis) {
  struct Case {
    int previousX, previousY, currentX, currentY, axis, sensibility;
    bool starts;
    int32_t direction, speed;
    const char* what;
  } cases[] = {
      // right and a little down: atan2(-1, -10) = -174.3 deg, +90 -> -84 -> 276
      {100, 100, 110, 101, 0, 10, true, 276, (1000 * 10 + 800 * 1) * 10 / 1000, "free"},
      {100, 100, 110, 101, 1, 10, true, 270, 108, "horizontal only: right"},
      {110, 100, 100, 101, 1, 10, true, 90, 108, "horizontal only: left"},
      {100, 110, 101, 100, 2, 10, true, 180, (1000 * 1 + 800 * 10) * 10 / 1000, "vertical only: up"},
      {100, 100, 101, 110, 2, 10, true, 0, 90, "vertical only: down"},
      {100, 100, 110, 100, 0, 10, false, 0, 0, "no vertical component"},
      {100, 100, 110, 101, 0, 0, false, 0, 0, "sensibility 0"},
  };
  for (const Case& c : cases) {
    // The sensibility goes in the fourth field. Direction and speed start at 0, and they are
    // checked only for cases that start a throw.
    Motion motion{0, 0, -1, c.sensibility};
    // In every expected speed, 1000 and 800 weigh the horizontal and vertical cursor moves: (1000
    // * |dx| + 800 * |dy|) * sensibility / 1000. For example (1000 * 10 + 800 * 1) * 10 / 1000 =
    // 108.
    bool started = gfx::ThrowMotion(motion, c.previousX, c.previousY, c.currentX, c.currentY, 1000, 800, c.axis);
    EXPECT_EQ(started, c.starts) << c.what;
    if (c.starts) {
      EXPECT_EQ(motion.direction, c.direction) << c.what;
      EXPECT_EQ(motion.speed, c.speed) << c.what;
    }
  }
}

}  // namespace
