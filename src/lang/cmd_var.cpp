// The "var" command: arrays, counters and access by variable index.
#include <algorithm>

#include "lang/Evaluator.h"
#include "lang/Interpreter.h"
#include "lang/Params.h"
#include "lang/TextOps.h"

namespace lang {

namespace {

// Joins stop growing once they reach this size, and any excess is cut away, so a "getstring"
// result never exceeds it.
constexpr size_t kMaxJoinedBytes = 257000 - 1;  // "getstring" result, terminator excluded

// Element count is the highest index plus one; an unknown name gives 0 and creates no variable.
Result ArrayCount(Engine& e) {
  int v = e.variables.Find(Param(e, 1));
  return IntegerText(v < 0 ? 0 : e.variables.at(v).highest() + 1);
}

// An unknown name is created here, so "getstring" on a new name leaves an empty variable behind.
Result ArrayGetString(Engine& e) {
  const Variable& var = e.variables.at(e.variables.FindOrCreate(Param(e, 1)));
  const std::string& sep = Param(e, 2);
  std::string out;
  for (size_t i = 0; i < var.elements.size(); ++i) {
    if (i) out.append(sep);
    out.append(var.elements[i]);
    // The check comes after the append, so one long element can overshoot the cap before the loop
    // stops.
    if (out.size() >= kMaxJoinedBytes) break;
  }
  // Example: at 256990 bytes, a 20-byte element makes 257010 and breaks the loop; the resize cuts
  // it back to 256999.
  if (out.size() > kMaxJoinedBytes) out.resize(kMaxJoinedBytes);
  return out;
}

Result ArrayClear(Engine& e) {
  int v = e.variables.Find(Param(e, 1));
  if (v < 0) return std::nullopt;
  // A missing, zero or negative p2 gives a keep count of 0.
  int keep = IntParam(e, 2, 0);
  e.variables.Truncate(v, keep <= 0 ? 0 : static_cast<size_t>(keep));
  return std::nullopt;
}

// The variable is created even when the index is negative and nothing is erased.
Result ArrayRemove(Engine& e) {
  int v = e.variables.FindOrCreate(Param(e, 1));
  int index = IntParam(e, 2, 0);
  if (index >= 0) e.variables.Erase(v, static_cast<size_t>(index));
  return std::nullopt;
}

Result ArrayInsert(Engine& e) {
  int index = IntParam(e, 2, 0);
  // A negative index returns before the name is looked up, so no variable is made.
  if (index < 0) return std::nullopt;
  if (index > kMaxElementIndex) {
    CheckStored(e, Stored::kIndexTooLarge);  // reported before the variable is made
    return std::nullopt;
  }
  int v = e.variables.FindOrCreate(Param(e, 1));
  CheckStored(e, e.variables.Insert(v, index, Param(e, 3)));
  return std::nullopt;
}

bool LessNoCase(const std::string& a, const std::string& b) {
  // Bytes compare after ASCII lowering, so "Abc" sorts before "abd"; a prefix sorts before its
  // longer text.
  return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    return LowerAscii(static_cast<unsigned char>(x)) < LowerAscii(static_cast<unsigned char>(y));
  });
}

Result ArraySort(Engine& e) {
  int v = e.variables.Find(Param(e, 1));
  if (v >= 0) {
    std::vector<std::string>& el = e.variables.at(v).elements;
    // Stable sort keeps texts equal apart from case, such as "a" and "A", in their old order.
    std::stable_sort(el.begin(), el.end(), LessNoCase);
  }
  return std::nullopt;
}

constexpr SubCommand kArrayCommands[] = {
    {"count", ArrayCount},   {"getstring", ArrayGetString}, {"clear", ArrayClear},
    {"remove", ArrayRemove}, {"insert", ArrayInsert},       {"sort", ArraySort},
};

Result Array(Engine& e) { return DispatchSubCommand(e, kArrayCommands, 3); }

// "inc" and "dec": a counter with an optional limit and wrap value.
Result Step(Engine& e, int direction) {
  // Parameters are read before anything else runs.
  std::string name = Param(e, 1);
  // Dec negates the step, so "dec" with p2 3 subtracts 3.
  int32_t step = IntParam(e, 2, 1) * direction;
  bool limited = Given(e, 3);
  int32_t limit = IntParam(e, 3, 0);
  // Wrap defaults to the limit, so without p4 a counter stops at the limit: inc from 9 with limit
  // 10 gives 10, then 10 again; with p4 0 it goes 9, 10 wraps to 0.
  int32_t wrap = IntParam(e, 4, limit);
  int v = e.variables.FindOrCreate(name);
  // Element 0 holds the counter text; text that does not evaluate counts as 0.
  int32_t value = EvaluateArithmetic(e.variables.at(v).elements[0], 0) + step;
  // A step of 0 counts as downward and tests value <= limit.
  if (limited && ((step >= 1 && value >= limit) || (step < 1 && value <= limit))) value = wrap;
  std::string text = IntegerText(value);
  // When the store fails, nothing is returned instead of the new value.
  if (!CheckStored(e, e.variables.SetElement(v, 0, text))) return std::nullopt;
  return text;
}

Result Inc(Engine& e) { return Step(e, 1); }
Result Dec(Engine& e) { return Step(e, -1); }

Result Free(Engine& e) {
  e.variables.Remove(e.variables.Find(Param(e, 1)));
  return std::nullopt;
}

Result Exists(Engine& e) { return FlagText(e.variables.Find(Param(e, 1)) >= 0); }
Result Count(Engine& e) { return IntegerText(e.variables.count()); }

Result Get(Engine& e) {
  // Parameter 1 is a variable index, not a name; an index past the highest element gives nothing.
  int v = IntParam(e, 1, -1), i = IntParam(e, 2, 0);
  if (!e.variables.valid(v) || i < 0 || i > e.variables.at(v).highest()) return std::nullopt;
  return e.variables.at(v).elements[static_cast<size_t>(i)];
}

Result Set(Engine& e) {
  int v = IntParam(e, 1, -1), i = IntParam(e, 2, 0);
  CheckStored(e, e.variables.SetElement(v, i, Param(e, 3)));
  return std::nullopt;
}

Result GetName(Engine& e) {
  int v = IntParam(e, 1, -1);
  if (!e.variables.valid(v)) return std::nullopt;
  return e.variables.at(v).name;
}

Result GetIndex(Engine& e) {
  int v = e.variables.Find(Param(e, 1));
  if (v < 0) return std::nullopt;
  return IntegerText(v);
}

constexpr SubCommand kVarCommands[] = {
    {"array", Array},   {"inc", Inc},     {"dec", Dec},         {"free", Free},
    {"exists", Exists}, {"count", Count}, {"get", Get},         {"set", Set},
    {"getname", GetName}, {"getindex", GetIndex},
};

Result VarCommand(Engine& e) { return DispatchSubCommand(e, kVarCommands, 2); }

}  // namespace

void RegisterVarCommand(CommandTable& table) { table.Add("var", VarCommand, kVarCommands, 2); }

}  // namespace lang
