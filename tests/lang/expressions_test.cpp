// Arithmetic, IsArithmetic and conditions.
#include <gtest/gtest.h>

#include <vector>

#include "ScriptHarness.h"
#include "lang/Evaluator.h"

using langtest::Compiled;

namespace {

struct ArithmeticCase {
  const char* text;  // in the harness notation: ( ) are the group bytes
  int32_t expected;
};

TEST(Arithmetic, Table) {
  const ArithmeticCase cases[] = {
      {"2+3*4", 14},
      {"-5+3", -2},
      {"2*-3", -6},
      {"7/2", 3},
      {"-7/2", -3},
      {"5/0", 0},
      {"8/2*2", 2},         // multiplication binds tighter than division
      {"2*3/4*2", 0},       // 6 / 8 = 0.75, truncated
      {"16777217", 16777216},  // operands are single precision
      {"10-2-3", 5},
      {"(1+2)*3", 9},
      {"((2))*(3+1)", 8},
      {"1 + 2", 3},         // blanks are ignored
      {"--4", -4},          // a second unary minus keeps -1
      {"1.5", -99},         // a decimal point is not a number
      {"abc", -99},
      {"", -99},
      {"1)", -99},          // a closer outside a group
      {"(1+2", 0},          // an unclosed group is ignored
      {"2147483647+1", INT32_MIN},
  };
  for (const ArithmeticCase& c : cases)
    EXPECT_EQ(lang::EvaluateArithmetic(Compiled(c.text), -99), c.expected) << c.text;
}

TEST(Arithmetic, DeepNestingYieldsTheDefault) {
  std::string deep(5000, '\x8F');
  deep += "1" + std::string(5000, '\x90');
  EXPECT_EQ(lang::EvaluateArithmetic(deep, -7), -7);
}

TEST(Arithmetic, ValueText) {
  const std::pair<const char*, const char*> cases[] = {
      {"123", "123"}, {"-5", "-5"}, {"007", "7"}, {"-0", "0"}, {"-007", "-7"}, {"0", "0"},
      {"16777217", "16777216"}, {"2*3", "6"}, {"abc", "abc"}, {"", ""}, {"1 ", "1 "}, {"-", "-"},
  };
  for (const auto& [text, value] : cases) EXPECT_EQ(lang::ValueText(text), value) << text;
}

// Operator-joined texts take a one-pass reader; it must agree with the general one.
TEST(Arithmetic, ValueTextOfExpressionsMatchesTheGeneralReader) {
  const char* cases[] = {
      "2+3*4", "-5+3", "2*-3", "7/2", "-7/2", "5/0", "8/2*2", "2*3/4*2", "10-2-3", "--4+1", "5-",
      "5+-", "5+*3", "5+-*3", "*", "-2147483648+999998*2", "2147483647+1", "4294967296+1",
      "99999999999*1", "16777217+0", "1+2+3+4+5+6+7+8+9+10+11+12+13+14+15+16+17+18+19+20",
      "--4", "-16777217", "4294967297", "0000000", "1234567", "-1234567", "12345678", "-0",
  };
  for (const char* text : cases) {
    ASSERT_TRUE(lang::IsArithmetic(text) || std::string(text) == "*") << text;
    std::string expected = lang::IsArithmetic(text) ? lang::IntegerText(lang::EvaluateArithmetic(text, 0)) : text;
    EXPECT_EQ(lang::ValueText(text), expected) << text;
  }
}

// The same agreement over generated texts: operands of 0 to 12 digits (runs that
// end inside, at and past an eight-byte step), with runs of minus signs, joined by
// the four operators, up to 20 operands (past the one-pass reader's limit), and
// now and then a blank or a group byte that only the general reader takes.
TEST(Arithmetic, ValueTextOfGeneratedTextsMatchesTheGeneralReader) {
  uint32_t state = 12345;
  auto next = [&state](uint32_t bound) {
    state = state * 1664525u + 1013904223u;
    return (state >> 8) % bound;
  };
  const char kOperators[] = "+-*/";
  for (int round = 0; round < 20000; ++round) {
    std::string text;
    const uint32_t operands = 1 + next(20);
    for (uint32_t k = 0; k < operands; ++k) {
      if (k > 0) text += kOperators[next(4)];
      if (next(4) == 0) text.append(next(3), '-');
      const uint32_t digits = next(13);
      const bool zeros = next(8) == 0;
      for (uint32_t d = 0; d < digits; ++d) text += zeros ? '0' : static_cast<char>('0' + next(10));
      if (next(50) == 0) text += next(2) ? ' ' : '\x8F';
    }
    std::string expected = lang::IsArithmetic(text) ? lang::IntegerText(lang::EvaluateArithmetic(text, 0)) : text;
    ASSERT_EQ(lang::ValueText(text), expected) << text;
  }
}

// Every short text of one or two operands (a single word is read for those).
TEST(Arithmetic, ValueTextOfShortTextsMatchesTheGeneralReader) {
  const char* operands[] = {"", "0", "7", "00", "10", "99", "007", "123", "4567", "65536", "999999", "1234567", "-3"};
  std::vector<std::string> texts;
  for (const char* a : operands) {
    texts.push_back(a);
    for (char op : std::string("+-*/"))
      for (const char* b : operands) texts.push_back(std::string(a) + op + b);
  }
  texts.push_back("12345678");
  for (const std::string& text : texts) {
    if (text.empty() || !lang::IsArithmetic(text)) continue;
    EXPECT_EQ(lang::ValueText(text), lang::IntegerText(lang::EvaluateArithmetic(text, 0))) << text;
  }
}

TEST(Arithmetic, IntegerText) {
  const std::pair<int64_t, const char*> cases[] = {
      {0, "0"}, {7, "7"}, {9, "9"}, {10, "10"}, {99, "99"}, {100, "100"}, {-1, "-1"}, {-305, "-305"},
      {999999, "999999"}, {1000000, "1000000"}, {-9999999, "-9999999"}, {-10000000, "-10000000"},
      {999999999, "999999999"}, {1000000000, "1000000000"}, {INT32_MAX, "2147483647"},
      {INT32_MIN, "-2147483648"}, {4294967295, "4294967295"}, {-4294967295, "-4294967295"},
      {4294967296, "4294967296"}, {-4294967296, "-4294967296"}, {9999999999, "9999999999"},
      {INT64_MAX, "9223372036854775807"}, {INT64_MIN, "-9223372036854775808"},
  };
  // The text written into may be shorter, as long, longer, or held on the heap.
  const std::string previous[] = {"", "1", "-12345", "-2147483648", std::string(40, 'x')};
  for (const auto& [value, text] : cases) {
    EXPECT_EQ(lang::IntegerText(value), text) << value;
    for (const std::string& before : previous) {
      std::string written = before;
      lang::SetIntegerText(written, value);
      EXPECT_EQ(written, text) << value << " over \"" << before << '"';
    }
  }
}

TEST(Arithmetic, IsArithmetic) {
  EXPECT_TRUE(lang::IsArithmetic("12+3"));
  EXPECT_TRUE(lang::IsArithmetic(Compiled("(1)")));
  EXPECT_FALSE(lang::IsArithmetic(""));
  EXPECT_FALSE(lang::IsArithmetic("-"));
  EXPECT_FALSE(lang::IsArithmetic("1 "));
  EXPECT_FALSE(lang::IsArithmetic("1.5"));
  EXPECT_FALSE(lang::IsArithmetic("a1"));
}

struct ConditionCase {
  const char* body;  // @N is comparison or connector byte N
  int expected;      // EvaluateConditionChecked
};

TEST(Condition, Table) {
  const ConditionCase cases[] = {
      {"abc@4ABC", 1},       // text equality ignores case
      {"10@39", 1},          // numeric: 10 > 9
      {"a10@3a9", 0},        // text order: "a1" < "a9"
      {"1@80@91", 1},        // (1 AND 0) OR 1: strictly left to right
      {"1@91@80", 0},        // (1 OR 1) AND 0
      {"1", 1},
      {"0", 0},
      {"yes", 0},            // without a comparison only "1" is true
      {"3@13", 0},
      {"2@23", 1},
      {"3@53", 1},
      {"3@63", 1},
      {"b@2a", 0},
      {"1@4", 0},            // 1 compared with the empty text
      {"1@41@42", -3},       // two comparisons in a clause
      {"", 0},
  };
  for (const ConditionCase& c : cases)
    EXPECT_EQ(lang::EvaluateConditionChecked(Compiled(c.body)), c.expected) << c.body;
}

TEST(Condition, Limits) {
  std::string many;
  for (int i = 0; i < 25; ++i) many += i ? "\x08" "1" : "1";
  EXPECT_EQ(lang::EvaluateConditionChecked(many), -2);
  EXPECT_EQ(lang::EvaluateConditionChecked(std::string(2500, 'a')), -2);
  EXPECT_EQ(lang::EvaluateConditionChecked(std::string(2499, '1')), 0);
}

}  // namespace
