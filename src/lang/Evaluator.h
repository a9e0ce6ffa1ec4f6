// Statement evaluation: nested segments replaced innermost first, the split into
// the command record, integer arithmetic and conditions.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "lang/Engine.h"

namespace lang {

// Replaces the nested segments of text in place; with run set, splits the result
// and runs it. Returns the statement's result, the replaced text when run is
// clear, or nothing when the statement was abandoned.
Result EvaluateStatement(Engine& engine, std::string& text, bool run);

// Fills the command record from a statement without segments; false when the
// parameter closer was missing (or a fourteenth parameter started).
bool FillRecord(CommandRecord& record, std::string_view text);
// The largest statement the evaluator builds: a statement may grow through the
// values put into it, but not without end.
inline constexpr size_t MaxStatementBytes() {
#ifdef RAZ_SMALL_BUFFERS
  return 64 * 1024;
#else
  return 256u * 1024 * 1024;
#endif
}

// Fills the command record from a statement without segments and runs it.
Result SplitStatement(Engine& engine, std::string_view text);
// The same with the keyword's handler already known (nullptr: a user function).
Result SplitStatement(Engine& engine, std::string_view text, CommandHandler handler);

// Evaluates and runs line n of the script through its plan; the work buffer ends
// holding the statement as it ran (or as a user function call left it).
Result EvaluateLine(Engine& engine, int line);
// Works out the assignment target of line n (its segments replaced), in buffer.
Result EvaluateLabel(Engine& engine, int line, std::string& buffer);

bool IsArithmetic(std::string_view text);
// Integer arithmetic with + - * / and parentheses (0x8F/0x90); operands are single
// precision; text that is not a number yields the default.
int32_t EvaluateArithmetic(std::string_view text, int32_t fallback);

// A value as "s" and "return" give it: the integer text of an arithmetic text,
// otherwise the text itself.
std::string ValueText(std::string_view text);

// Conditions: clauses joined by AND/OR bytes, each a comparison or the text "1".
bool EvaluateCondition(Engine& engine, std::string_view body);
// The same without messages: 1, 0, -2 (limits exceeded) or -3 (two comparisons).
int EvaluateConditionChecked(std::string_view body);

inline constexpr char kSyntaxMessage[] =
    "An error has occured. Check syntaxe for the following line : ";
inline constexpr char kConditionMessage[] =
    "Cannot evaluate conditional expression. Check syntaxe and parenthesis.";
inline constexpr char kRunawayMessage[] =
    "The statement keeps expanding: a value holds segments that produce themselves.";
inline constexpr char kTooLongMessage[] = "The statement is too long to evaluate.";

}  // namespace lang
