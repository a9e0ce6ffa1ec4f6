// The "num" command: integer arithmetic, conditions, trigonometry, colours,
// random numbers and angles. Every result is decimal text.
#include <cmath>
#include <cstdint>
#include <string>

#include "lang/Engine.h"
#include "lang/Evaluator.h"
#include "lang/Params.h"
#include "lang/ValueCommands.h"

namespace lang {
namespace {

constexpr long double kPi = 3.141592653589793238462643383279502884L;

// Brings an angle in whole degrees into 0..359.
int64_t Norm360(int64_t angle) {
  const int64_t rest = angle % 360;
  return rest < 0 ? rest + 360 : rest;
}

// A non-arithmetic p1 yields 0x80000003 read as a signed 32-bit integer.
Result Compute(Engine& e) { return IntegerText(IntParam(e, 1, static_cast<int32_t>(0x80000003u))); }

Result Eval(Engine& e) { return IntegerText(EvaluateConditionChecked(Param(e, 1))); }

Result Abs(Engine& e) { return IntegerText(std::llabs(static_cast<int64_t>(IntParam(e, 1)))); }

Result Not(Engine& e) {
  const std::string& p = Param(e, 1);
  return FlagText(!p.empty() && p[0] == '0');
}

// p1 angle in degrees, p2 factor (1). The function is taken in extended precision
// so that exact values (sin 30 = 0.5) stay exact; the factor is applied in double.
template <long double (*Function)(long double)>
Result ScaledTrig(Engine& e) {
  const double value = static_cast<double>(Function(IntParam(e, 1) * (kPi / 180.0L)));
  return IntegerText(static_cast<int64_t>(std::trunc(value * IntParam(e, 2, 1))));
}
long double Sine(long double x) { return std::sin(x); }
long double Cosine(long double x) { return std::cos(x); }

Result Rgb(Engine& e) {
  return IntegerText((IntParam(e, 1) & 255) + (IntParam(e, 2) & 255) * 256 + (IntParam(e, 3) & 255) * 65536);
}

template <int Shift>
Result ColourChannel(Engine& e) { return IntegerText((IntParam(e, 1) >> Shift) & 255); }

// Code of the first byte as a signed 8-bit value; 0 for an empty text.
Result CharCode(Engine& e) {
  const std::string& p = Param(e, 1);
  return IntegerText(p.empty() ? 0 : static_cast<int8_t>(p[0]));
}

// low + (random modulo (high - low)); exactly low when both are equal.
Result RandomNumber(Engine& e) {
  const int64_t low = IntParam(e, 1);
  const int64_t high = IntParam(e, 2);
  if (low == high) return IntegerText(low);
  // The remainder takes the sign of the (non-negative) random value.
  return IntegerText(low + static_cast<int64_t>(e.random.Next()) % (high - low));
}

// One step of turning from the current angle toward the target the short way.
Result ChangeAngle(Engine& e) {
  const int64_t current = IntParam(e, 1);
  const int64_t target = IntParam(e, 2);
  const int64_t step = IntParam(e, 3);
  return IntegerText(Norm360(target - current) < 181 ? Norm360(current + step) : Norm360(current - step));
}

// Square root of the sum of the squares, the squares and their sum in 32-bit
// integers as scripts have always had them; a sum that wraps negative gives 0.
Result Distance(Engine& e) {
  const uint32_t dx = static_cast<uint32_t>(IntParam(e, 3)) - static_cast<uint32_t>(IntParam(e, 1));
  const uint32_t dy = static_cast<uint32_t>(IntParam(e, 4)) - static_cast<uint32_t>(IntParam(e, 2));
  const int32_t sum = static_cast<int32_t>(dy * dy + dx * dx);
  if (sum < 0) return IntegerText(0);
  return IntegerText(static_cast<int64_t>(std::sqrt(static_cast<double>(sum))));
}

// Heading from point 1 to point 2 in 0..359, computed in single precision.
Result Angle(Engine& e) {
  const int32_t dx =
      static_cast<int32_t>(static_cast<uint32_t>(IntParam(e, 1)) - static_cast<uint32_t>(IntParam(e, 3)));
  const int32_t dy =
      static_cast<int32_t>(static_cast<uint32_t>(IntParam(e, 2)) - static_cast<uint32_t>(IntParam(e, 4)));
  float degrees = 90.0f;
  if (dx != 0 && dy != 0) {
    constexpr float kDegreesPerRadian = static_cast<float>(180.0L / kPi);
    degrees = std::atan2(static_cast<float>(dy), static_cast<float>(dx)) * kDegreesPerRadian + 90.0f;
  }
  const int64_t n = Norm360(static_cast<int64_t>(std::trunc(degrees)));
  const int64_t result = 270 - n;
  return IntegerText(result < 0 ? result + 360 : result);
}

// In the order they are tested.
constexpr SubCommand kNumCommands[] = {
    {"compute", Compute},               // integer expression
    {"eval", Eval},                     // compiled condition: 1, 0, -2, -3
    {"abs", Abs},                       // absolute value
    {"not", Not},                       // "1" when p1 begins with "0"
    {"sin", ScaledTrig<Sine>},          // sine of degrees times a factor
    {"cos", ScaledTrig<Cosine>},        // cosine of degrees times a factor
    {"rgb", Rgb},                       // colour from red, green, blue
    {"red", ColourChannel<0>},          // bits 0-7 of a colour
    {"green", ColourChannel<8>},        // bits 8-15
    {"blue", ColourChannel<16>},        // bits 16-23
    {"char", CharCode},                 // signed code of the first byte
    {"random", RandomNumber},           // low..high-1
    {"changeangle", ChangeAngle},       // one turning step toward a target angle
    {"getdistance", Distance},          // distance between two points
    {"getangle", Angle},                // heading between two points
};

Result RunNum(Engine& engine) { return DispatchSubCommand(engine, kNumCommands, 2); }

}  // namespace

void OpenNum(Engine& engine) { engine.commands.Add("num", RunNum, kNumCommands, 2); }

}  // namespace lang
