// The anim command: the motion settings of one window (heading, speed, friction,
// sensibility), turning it and moving its stored position once. Word 2 is the
// window reference; word 3 the sub-command. "speed" with a value starts the
// window's animation timer (AnimEngine.h).
#include <limits>

#include "gfx/AnimEngine.h"
#include "gfx/WindowOperations.h"
#include "gfx/image/AnimMotion.h"
#include "host/TrazIvorizWin.h"
#include "host/WindowTable.h"
#include "lang/Evaluator.h"
#include "lang/Interpreter.h"
#include "lang/Params.h"

namespace gfx {

using lang::Engine;
using lang::Result;

namespace {

struct AnimCommandState : lang::SubsystemState {
  int addressed = 0;  // the window word 2 of the running statement names
};

int Window(Engine& e) { return e.State<AnimCommandState>().addressed; }
host::AnimationState& Animation(Engine& e) { return host::Windows(e).at(Window(e)).animation; }
bool Reading(Engine& e) { return !Given(e, 1); }

Result TurnLeft(Engine& e) {
  host::AnimationState& state = Animation(e);
  state.direction = NormaliseAngle(static_cast<int64_t>(state.direction) - lang::IntParam(e, 1));
  return std::nullopt;
}

Result TurnRight(Engine& e) {
  host::AnimationState& state = Animation(e);
  state.direction = NormaliseAngle(static_cast<int64_t>(state.direction) + lang::IntParam(e, 1));
  return std::nullopt;
}

constexpr lang::SubCommand kTurnWords[] = {
    {"left", TurnLeft},    // anim.W.turn.left(degrees)
    {"right", TurnRight},  // anim.W.turn.right(degrees)
};

Result Turn(Engine& e) { return lang::DispatchSubCommand(e, kTurnWords, 4); }

// Against the heading, or along it when word 4 holds any text.
Result Move(Engine& e) {
  host::WindowSlot& slot = host::Windows(e).at(Window(e));
  QRect rect = slot.form->frameGeometry();
  Motion motion{slot.animation.direction, slot.animation.speed, slot.animation.friction, slot.animation.sensibility};
  MoveOnce(motion, slot.positionX, slot.positionY, lang::IntParam(e, 1), !e.record.word(4).empty(), rect.left(),
           rect.top());
  return std::nullopt;
}

// Read: the stored heading as it is. Set: from the script's angle.
Result Direction(Engine& e) {
  host::AnimationState& state = Animation(e);
  if (Reading(e)) return lang::IntegerText(state.direction);
  state.direction = HeadingFromScriptAngle(lang::IntParam(e, 1));
  return std::nullopt;
}

Result Sensibility(Engine& e) {
  host::AnimationState& state = Animation(e);
  if (Reading(e)) return lang::IntegerText(state.sensibility);
  state.sensibility = lang::IntParam(e, 1);
  AnimEngine::Of(e).SensibilityChanged(Window(e));
  return std::nullopt;
}

Result Friction(Engine& e) {
  host::AnimationState& state = Animation(e);
  if (Reading(e)) return lang::IntegerText(state.friction);
  state.friction = lang::IntParam(e, 1);
  return std::nullopt;
}

// Read: whole pixels per tick. Set: shows the window image afresh and starts the
// timer (which does nothing until the sensibility is above 0).
Result Speed(Engine& e) {
  host::WindowSlot& slot = host::Windows(e).at(Window(e));
  if (Reading(e)) return lang::IntegerText(slot.animation.speed / 100);
  int64_t speed = static_cast<int64_t>(lang::IntParam(e, 1)) * 100;
  if (speed > std::numeric_limits<int32_t>::max()) speed = std::numeric_limits<int32_t>::max();
  if (speed < std::numeric_limits<int32_t>::min()) speed = std::numeric_limits<int32_t>::min();
  slot.animation.speed = static_cast<int32_t>(speed);
  if (!slot.image.empty()) slot.form->update();
  AnimEngine::Of(e).Start(Window(e));
  return std::nullopt;
}

constexpr lang::SubCommand kAnimWords[] = {
    {"turn", Turn},                // heading change by degrees, word 4 left or right
    {"move", Move},                // one displacement of the stored position
    {"direction", Direction},      // heading: stored value, or set from a script angle
    {"sensibility", Sensibility},  // the timer acts only while above 0
    {"friction", Friction},        // speed lost per tick, in tenths of a pixel
    {"speed", Speed},              // pixels per tick; setting starts the timer
};

Result AnimCommand(Engine& e) {
  int index = host::ResolveWindowReference(e, e.record.word(2));
  if (index < 0) {
    lang::ReportScriptError(e, host::kInvalidWindowMessage);
    return std::nullopt;
  }
  e.State<AnimCommandState>().addressed = index;
  return lang::DispatchSubCommand(e, kAnimWords, 3);
}

}  // namespace

void OpenAnim(lang::Engine& engine) {
  InstallAnimation(engine);
  engine.commands.Add("anim", AnimCommand);
}

}  // namespace gfx
