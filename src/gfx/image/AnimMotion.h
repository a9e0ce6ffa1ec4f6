// The arithmetic of window motion, free of any toolkit: one 20 ms tick of a
// moving window, its reflections at the edges of its area, the script's direction
// convention, "turn", "move" and the throw that starts a motion from the cursor.
//
// Heading convention: a heading d moves a window by (-sin d, +cos d) x speed per
// tick with y growing downward, so 0 moves down, 90 left, 180 up, 270 right. A
// script angle a (0 right, 90 up) is stored as d = 270 - a. Positions are in
// hundredths of a pixel, speeds in hundredths of a pixel per tick.
#pragma once
#include <cstdint>

namespace gfx {

struct Motion {
  int32_t direction = 0;     // heading d in degrees, engine convention
  int32_t speed = 0;         // hundredths of a pixel per tick
  int32_t friction = -1;     // each tick the speed drops by 10 x friction
  int32_t sensibility = -1;  // the motion acts only while above 0; scales a throw
};

// The largest left and top a window may take: W = area width - window width,
// H = area height - window height (the area is the parent window or the screen).
struct MotionArea {
  int32_t maxLeft = 0;
  int32_t maxTop = 0;
};

// While d is 360 or more 360 is subtracted, while below 0 360 is added.
int32_t NormaliseAngle(int64_t degrees);

// "direction" with a value: d = 270 - a, plus 360 once when that is negative.
int32_t HeadingFromScriptAngle(int32_t angle);

// Keeps a position inside the area: below 0 becomes 0, beyond W or H becomes W or
// H (in hundredths).
void ClampPosition(float& x, float& y, MotionArea area);

// Steps 3 to 6 of a tick for a window whose sensibility is above 0. Returns false
// when the speed was 0 or below on entry (the motion ends; the position is only
// clamped). Otherwise the friction is applied first (a negative speed becomes 0),
// the position advances along the heading and is clamped; returns true.
bool StepMotion(Motion& motion, float& x, float& y, MotionArea area, bool clamp);

// The four edge tests of a tick, made in this order, each on the current position.
enum class Edge { kRight, kLeft, kBottom, kTop };
inline constexpr Edge kEdgeOrder[] = {Edge::kRight, Edge::kLeft, Edge::kBottom, Edge::kTop};
// Whether the position touches `edge`; if so the heading is reflected there
// (-d at the right and left, -d - 180 at the bottom and top).
bool ReflectAtEdge(Edge edge, Motion& motion, float x, float y, MotionArea area);

// "move": one displacement of `distance` hundredths, against the heading
// (alongHeading false) or along it. A coordinate of -1.0 is first taken from the
// window's left or top (pixels).
void MoveOnce(const Motion& motion, float& x, float& y, int32_t distance, bool alongHeading, int32_t windowLeft,
              int32_t windowTop);

// The throw at the release of a dragged window. previous is the cursor two samples
// before the release, current the cursor at the release. Returns false when nothing
// starts (a zero component, a sensibility of 0 or less, or a speed of 0); else the
// heading and speed of `motion` are set, the heading bound to the drag axis
// (0 both, 1 horizontal only, 2 vertical only).
bool ThrowMotion(Motion& motion, int32_t previousX, int32_t previousY, int32_t currentX, int32_t currentY,
                 int32_t screenWidth, int32_t screenHeight, int dragAxis);

}  // namespace gfx
