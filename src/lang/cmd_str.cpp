// The "str" command: substrings, length, case, trimming, search, replace, line
// breaks and word wrap. Positions count from 0; texts are bytes. Results are built
// inside the Result itself: moving a short text into one would copy it again.
#include <string>
#include <string_view>

#include "lang/Engine.h"
#include "lang/Evaluator.h"
#include "lang/Interpreter.h"
#include "lang/Params.h"
#include "lang/TextOps.h"
#include "lang/ValueCommands.h"

namespace lang {
namespace {

// A position or count parameter; negative values count as 0.
size_t SizeParam(const Engine& engine, int n, int32_t fallback) {
  const int32_t value = IntParam(engine, n, fallback);
  return value < 0 ? 0 : static_cast<size_t>(value);
}

// p1 text, p2 position (0), p3 count (1): nothing when the position is past the end.
Result Sub(Engine& e) {
  const std::string& text = Param(e, 1);
  const size_t position = SizeParam(e, 2, 0);
  if (position > text.size()) return std::nullopt;
  return Result(std::in_place, text, position, SizeParam(e, 3, 1));
}

Result Len(Engine& e) { return IntegerResult(static_cast<int64_t>(Param(e, 1).size())); }

// A one-byte text; code 0 gives the empty text.
Result Char(Engine& e) {
  const char byte = static_cast<char>(IntParam(e, 1) & 0xFF);
  return byte == 0 ? std::string() : std::string(1, byte);
}

// From position n to the end; the whole text when n is negative or past the end.
Result Right(Engine& e) {
  const std::string& text = Param(e, 1);
  const int32_t n = IntParam(e, 2, 0);
  if (n < 0 || static_cast<size_t>(n) > text.size()) return text;
  return Result(std::in_place, text, static_cast<size_t>(n));
}

Result Left(Engine& e) { return Result(std::in_place, Param(e, 1), 0, SizeParam(e, 2, 0)); }

template <unsigned char (*Map)(unsigned char)>
Result MapBytes(Engine& e) {
  Result out(std::in_place, Param(e, 1));
  for (char& c : *out) c = static_cast<char>(Map(static_cast<unsigned char>(c)));
  return out;
}

Result Trim(Engine& e) { return Result(std::in_place, TrimControl(Param(e, 1))); }

// Positions of found patterns; nothing for -1 (the not-found value).
Result PositionResult(int64_t position) {
  if (position == -1) return std::nullopt;
  return IntegerResult(position);
}

// p1 text, p2 pattern, p3 case-sensitive, p4 start, p5..p10 groups to skip:
// double quotes, single quotes, ( ), { }, [ ], < >.
Result PosEx(Engine& e) {
  const std::string& text = Param(e, 1);
  const std::string& pattern = Param(e, 2);
  const size_t start = SizeParam(e, 4, 0);
  if (pattern.empty() || start > text.size()) return std::nullopt;
  SkippedGroups groups;
  groups.doubleQuotes = FlagParam(e, 5);
  groups.singleQuotes = FlagParam(e, 6);
  groups.parentheses = FlagParam(e, 7);
  groups.braces = FlagParam(e, 8);
  groups.brackets = FlagParam(e, 9);
  groups.angles = FlagParam(e, 10);
  return PositionResult(FindOutsideGroups(text, pattern, FlagParam(e, 3), start, groups));
}

// p1 text, p2 pattern, p3 case-sensitive, p4 start.
Result Pos(Engine& e) {
  const size_t found = FindText(Param(e, 1), Param(e, 2), SizeParam(e, 4, 0), FlagParam(e, 3));
  if (found == std::string_view::npos) return std::nullopt;
  return IntegerResult(static_cast<int64_t>(found));
}

// p1 text, p2 old, p3 new, p4 case-sensitive, p5 all unless it begins with "0".
Result Replace(Engine& e) {
  const std::string& all = Param(e, 5);
  const bool firstOnly = !all.empty() && all[0] == '0';
  Result out = ReplaceText(Param(e, 1), Param(e, 2), Param(e, 3), FlagParam(e, 4), !firstOnly, e.memory.Available());
  if (!out) ReportMemoryFull(e);
  return out;
}

Result AdjustBreaks(Engine& e) { return AdjustLineBreaks(Param(e, 1)); }

// p1 text, p2 break text (LF CR when empty), p3 width (80).
Result Wrap(Engine& e) {
  const std::string& breakText = Param(e, 2);
  Result out = WrapText(Param(e, 1), breakText.empty() ? std::string_view("\n\r") : std::string_view(breakText),
                        IntParam(e, 3, 80), e.memory.Available());
  if (!out) ReportMemoryFull(e);
  return out;
}

// In the order they are tested.
constexpr SubCommand kStrCommands[] = {
    {"sub", Sub},                            // substring by position and count
    {"len", Len},                            // length in bytes
    {"char", Char},                          // one byte from its code
    {"right", Right},                        // from position n to the end
    {"left", Left},                          // the first n bytes
    {"lower", MapBytes<LowerAscii>},         // A-Z to a-z
    {"upper", MapBytes<UpperAscii>},         // a-z to A-Z
    {"trim", Trim},                          // without bytes <= 32 at both ends
    {"posex", PosEx},                        // search skipping quoted and bracketed groups
    {"pos", Pos},                            // search
    {"replace", Replace},                    // search and replace
    {"adjustlinebreaks", AdjustBreaks},      // every line break to CR LF
    {"wraptext", Wrap},                      // word wrap
};

Result RunStr(Engine& engine) { return DispatchSubCommand(engine, kStrCommands, 2); }

}  // namespace

void OpenStr(Engine& engine) { engine.commands.Add("str", RunStr, kStrCommands, 2); }

}  // namespace lang
