// Window motion arithmetic (see AnimMotion.h).
#include "gfx/image/AnimMotion.h"

#include <cmath>
#include <cstdlib>
#include <limits>
#include <numbers>

namespace gfx {

namespace {

// Results that leave 32 bits stay at the nearest 32-bit value.
int32_t Saturate(int64_t value) {
  if (value > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
  if (value < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(value);
}

double Radians(int32_t degrees) { return static_cast<double>(degrees) * std::numbers::pi / 180.0; }

}  // namespace

int32_t NormaliseAngle(int64_t degrees) {
  int64_t turned = degrees % 360;  // the same as subtracting or adding 360 repeatedly
  // C++ remainder keeps the dividend's sign, so -370 % 360 is -10, which becomes 350; the result
  // always lies in 0 to 359.
  if (turned < 0) turned += 360;
  return static_cast<int32_t>(turned);
}

int32_t HeadingFromScriptAngle(int32_t angle) {
  int64_t heading = 270 - static_cast<int64_t>(angle);
  // Only one 360 is added: script angle 300 gives -30, then 330. Saturate caps 270 minus a very
  // negative angle, which passes the 32-bit maximum.
  if (heading < 0) heading += 360;
  return Saturate(heading);
}

void ClampPosition(float& x, float& y, MotionArea area) {
  if (x < 0) x = 0;
  if (y < 0) y = 0;
  // The position is in hundredths but the area in pixels: with maxLeft 500, x of 50100 becomes
  // 50000.
  if (x / 100.0f > static_cast<float>(area.maxLeft)) x = 100.0f * static_cast<float>(area.maxLeft);
  if (y / 100.0f > static_cast<float>(area.maxTop)) y = 100.0f * static_cast<float>(area.maxTop);
}

bool StepMotion(Motion& motion, float& x, float& y, MotionArea area, bool clamp) {
  if (motion.speed <= 0) {
    if (clamp) ClampPosition(x, y, area);
    return false;
  }
  // Computed in 64 bits so 10 x friction cannot overflow. Speed 500 with friction 3 gives 470; the
  // default friction of -1 raises it to 510.
  int64_t slowed = static_cast<int64_t>(motion.speed) - 10 * static_cast<int64_t>(motion.friction);
  motion.speed = slowed < 0 ? 0 : Saturate(slowed);
  double heading = Radians(motion.direction);
  // This uses the speed after friction. Heading 0 gives sin 0, cos 1, so only y grows, moving the
  // window down.
  x = static_cast<float>(x - std::sin(heading) * motion.speed);
  y = static_cast<float>(y + std::cos(heading) * motion.speed);
  if (clamp) ClampPosition(x, y, area);
  return true;
}

bool ReflectAtEdge(Edge edge, Motion& motion, float x, float y, MotionArea area) {
  float left = x / 100.0f;
  float top = y / 100.0f;
  int64_t d = motion.direction;
  switch (edge) {
    case Edge::kRight:
      if (left < static_cast<float>(area.maxLeft)) return false;
      // Mirroring the horizontal part: heading 270 (right) becomes -270, then 90 (left).
      motion.direction = NormaliseAngle(-d);
      return true;
    case Edge::kLeft:
      if (left > 0) return false;
      motion.direction = NormaliseAngle(-d);
      return true;
    case Edge::kBottom:
      if (top < static_cast<float>(area.maxTop)) return false;
      // Heading 0 (down) becomes -180, then 180 (up); at the top, 180 becomes -360, then 0.
      motion.direction = NormaliseAngle(-d - 180);
      return true;
    case Edge::kTop:
      if (top > 0) return false;
      motion.direction = NormaliseAngle(-d - 180);
      return true;
  }
  return false;
}

void MoveOnce(const Motion& motion, float& x, float& y, int32_t distance, bool alongHeading, int32_t windowLeft,
              int32_t windowTop) {
  double heading = Radians(motion.direction);
  // Along the heading the sign is -1, which gives the same (-sin, +cos) step as StepMotion.
  double sign = alongHeading ? -1.0 : 1.0;
  double vx = sign * std::sin(heading) * distance;
  double vy = -sign * std::cos(heading) * distance;
  // An exact -1.0 is taken as unset; the window's pixel coordinate is scaled to hundredths.
  if (x == -1.0f) x = static_cast<float>(windowLeft) * 100.0f;
  if (y == -1.0f) y = static_cast<float>(windowTop) * 100.0f;
  x = static_cast<float>(x + vx);
  y = static_cast<float>(y + vy);
}

bool ThrowMotion(Motion& motion, int32_t previousX, int32_t previousY, int32_t currentX, int32_t currentY,
                 int32_t screenWidth, int32_t screenHeight, int dragAxis) {
  int64_t dx = static_cast<int64_t>(previousX) - currentX;
  int64_t dy = static_cast<int64_t>(previousY) - currentY;
  if (dx == 0 || dy == 0 || motion.sensibility <= 0) return false;
  double degrees = std::atan2(static_cast<double>(dy), static_cast<double>(dx)) * 180.0 / std::numbers::pi;
  // Moving right and down gives dx = dy = -10, atan2 of -135, plus 90 is -45, then 315, a heading
  // that moves right and down.
  motion.direction = NormaliseAngle(static_cast<int64_t>(std::trunc(degrees + 90.0)));
  int64_t speed = std::llabs(static_cast<int64_t>(screenWidth) * dx) + std::llabs(static_cast<int64_t>(screenHeight) * dy);
  speed = Saturate(speed);
  // With a 1920x1080 screen and dx = dy = -10, the speed is 30000; a sensibility of 50 turns it
  // into 1500.
  motion.speed = Saturate(speed * motion.sensibility / 1000);
  if (motion.speed <= 0) return false;
  // Below 180 the heading snaps to 90 (left), otherwise to 270 (right).
  if (dragAxis == 1) motion.direction = motion.direction < 180 ? 90 : 270;
  if (dragAxis == 2) motion.direction = motion.direction > 90 && motion.direction < 270 ? 180 : 0;
  return true;
}

}  // namespace gfx
