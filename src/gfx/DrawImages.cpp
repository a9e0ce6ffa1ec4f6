// The fixed words of the draw command: the memory image table ("mem" "exists",
// "create", "delete"), the place of the last difference ("isequal" "x", "y") and
// the effect and deform parameters ("mx" "effects", "deform").
#include "gfx/DrawCommand.h"
#include "lang/Evaluator.h"
#include "lang/Interpreter.h"

namespace gfx {

using lang::Engine;
using lang::Result;

namespace {

Result MemExists(Engine& e) { return lang::IntegerText(Draw(e).images.Exists(IntParam(e, 1, 2))); }

Result MemCreate(Engine& e) {
  std::optional<int> address = Draw(e).images.Create();
  if (!address) return std::string();
  return lang::IntegerText(*address);
}

Result MemDelete(Engine& e) {
  if (!Draw(e).images.Delete(IntParam(e, 1, 2))) lang::ReportScriptError(e, kInvalidImageMessage);
  return std::string();
}

Result DifferenceColumn(Engine& e) { return lang::IntegerText(Draw(e).lastDifferenceColumn); }
Result DifferenceRow(Engine& e) { return lang::IntegerText(Draw(e).lastDifferenceRow); }

// p1..p10 set E1..E10; an empty parameter keeps its value.
Result SetEffects(Engine& e) {
  EffectParameters& effects = Draw(e).effects;
  for (int n = 1; n <= 10; ++n)
    if (Given(e, n)) effects[n] = IntParam(e, n, effects[n]);
  return std::string();
}

// p1..p4 set D1..D4; an empty parameter keeps its value.
Result SetDeform(Engine& e) {
  DeformParameters& deform = Draw(e).deform;
  for (int n = 1; n <= 4; ++n)
    if (Given(e, n)) deform.pull[static_cast<size_t>(n - 1)] = IntParam(e, n, deform.pull[static_cast<size_t>(n - 1)]);
  return std::string();
}

constexpr lang::SubCommand kMemWords[] = {
    {"exists", MemExists},  // "1" used, "0" empty, "-1" beyond the table
    {"create", MemCreate},  // lowest free memory image, its address
    {"delete", MemDelete},  // frees a memory image
};

constexpr lang::SubCommand kIsEqualWords[] = {
    {"x", DifferenceColumn},  // column of the last difference
    {"y", DifferenceRow},     // row of the last difference
};

constexpr lang::SubCommand kMxWords[] = {
    {"deform", SetDeform},    // D1..D4
    {"effects", SetEffects},  // E1..E10
};

Result Mem(Engine& e) { return lang::DispatchSubCommand(e, kMemWords, 3); }
Result IsEqual(Engine& e) { return lang::DispatchSubCommand(e, kIsEqualWords, 3); }
Result Mx(Engine& e) { return lang::DispatchSubCommand(e, kMxWords, 3); }

constexpr lang::SubCommand kFixedWords[] = {
    {"mem", Mem},          // memory image table
    {"isequal", IsEqual},  // last difference place
    {"mx", Mx},            // effect and deform parameters
};

}  // namespace

std::span<const lang::SubCommand> FixedWords() { return kFixedWords; }

}  // namespace gfx
