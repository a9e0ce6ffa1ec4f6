// The "num" and "str" value commands: tables of (words, parameters, result) run
// through the command table, plus whole-statement checks through a script.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "ScriptHarness.h"
#include "lang/Interpreter.h"

namespace {

using langtest::Harness;

constexpr char kNothing[] = "<nothing>";

struct Case {
  const char* sub;                   // word 2
  std::vector<std::string> params;  // p1, p2, ...
  std::string expected;              // result text, or kNothing
};

// Fills the command record as a statement "keyword.sub(params)" would and runs it.
std::string RunValue(Harness& h, const std::string& keyword, const Case& c) {
  lang::CommandRecord& r = h.engine.record;
  for (auto& w : r.words) w.clear();
  for (auto& p : r.params) p.clear();
  r.words[0] = keyword;
  r.words[1] = c.sub;
  for (size_t i = 0; i < c.params.size(); ++i) r.params[i] = c.params[i];
  lang::Result result = lang::RunStatement(h.engine);
  return result ? *result : kNothing;
}

void CheckTable(const std::string& keyword, const std::vector<Case>& cases) {
  Harness h;
  for (const Case& c : cases) {
    std::string shown = keyword + "." + c.sub + "(";
    for (size_t i = 0; i < c.params.size(); ++i) shown += (i ? "," : "") + c.params[i];
    EXPECT_EQ(RunValue(h, keyword, c), c.expected) << shown << ")";
  }
  EXPECT_TRUE(h.host.errors.empty());
}

TEST(Num, ArithmeticAndFlags) {
  CheckTable("num", {
      {"compute", {"2+3*4"}, "14"},
      {"compute", {"abc"}, "-2147483645"},  // default 0x80000003 as signed
      {"compute", {""}, "-2147483645"},
      {"compute", {"8/2*2"}, "2"},            // "*" binds tighter than "/"
      {"eval", {"abc\x04" "ABC"}, "1"},       // text comparison, case folded
      {"eval", {"10\x03" "9"}, "1"},          // numeric comparison
      {"eval", {"a10\x03" "a9"}, "0"},        // text order
      {"eval", {"1\x04" "1\x04" "1"}, "-3"},  // two comparisons in one clause
      {"eval", {""}, "0"},
      {"abs", {"-5"}, "5"},
      {"abs", {"7"}, "7"},
      {"abs", {"x"}, "0"},
      {"abs", {"-2147483648"}, "2147483648"},  // no overflow at the lowest integer
      {"not", {"0abc"}, "1"},
      {"not", {"1"}, "0"},
      {"not", {""}, "0"},
  });
}

TEST(Num, EvalClauseLimit) {
  std::string many = "1";
  for (int i = 0; i < 25; ++i) many += "\x08" "1";
  CheckTable("num", {{"eval", {many}, "-2"}});
}

TEST(Num, Trigonometry) {
  CheckTable("num", {
      {"sin", {"30", "100"}, "50"},    // exact halves stay exact
      {"sin", {"30", "2"}, "1"},
      {"sin", {"90"}, "1"},            // factor defaults to 1
      {"sin", {"180", "1000"}, "0"},
      {"sin", {"270", "7"}, "-7"},
      {"sin", {"-30", "100"}, "-50"},
      {"sin", {"45", "100"}, "70"},    // truncated toward zero
      {"sin", {"-45", "100"}, "-70"},
      {"cos", {"60", "10"}, "5"},
      {"cos", {"180"}, "-1"},
      {"cos", {"90", "1000"}, "0"},
      {"cos", {"0", "-2147483648"}, "-2147483648"},
  });
}

TEST(Num, Colours) {
  CheckTable("num", {
      {"rgb", {"255", "0", "0"}, "255"},
      {"rgb", {"0", "1", "0"}, "256"},
      {"rgb", {"0", "0", "1"}, "65536"},
      {"rgb", {"257", "-1", "0"}, "65281"},  // each channel masked to 0..255
      {"red", {"16909060"}, "4"},            // 0x01020304
      {"green", {"16909060"}, "3"},
      {"blue", {"16909060"}, "2"},
      {"green", {"256"}, "1"},
      {"blue", {"-1"}, "255"},
  });
}

TEST(Num, CharCodes) {
  CheckTable("num", {
      {"char", {"A"}, "65"},
      {"char", {"Abc"}, "65"},
      {"char", {"\xE9"}, "-23"},  // signed 8-bit
      {"char", {""}, "0"},
  });
}

TEST(Num, Angles) {
  CheckTable("num", {
      {"changeangle", {"350", "10", "5"}, "355"},
      {"changeangle", {"10", "350", "5"}, "5"},
      {"changeangle", {"0", "180", "10"}, "10"},   // 180 still turns up
      {"changeangle", {"0", "181", "10"}, "350"},
      {"changeangle", {"-725", "0", "0"}, "355"},  // normalised into 0..359
      {"getangle", {"0", "5", "100", "5"}, "180"},  // equal y: 180 whatever x
      {"getangle", {"100", "5", "0", "5"}, "180"},
      {"getangle", {"5", "0", "5", "100"}, "180"},  // equal x as well
      {"getangle", {"1", "1", "0", "0"}, "135"},
      {"getangle", {"0", "0", "1", "1"}, "315"},
      {"getangle", {"0", "0", "3", "1"}, "341"},
      {"getangle", {"0", "0", "-1", "1"}, "225"},
      {"getdistance", {"0", "0", "3", "4"}, "5"},
      {"getdistance", {"3", "4", "0", "0"}, "5"},
      {"getdistance", {"1", "1", "2", "2"}, "1"},  // 1.41 truncated
      {"getdistance", {"0", "0", "46340", "0"}, "46340"},
      {"getdistance", {"0", "0", "50000", "0"}, "0"},  // the 32-bit square wraps negative
  });
}

TEST(Num, RandomStaysInRange) {
  Harness h;
  h.engine.random.Seed(12345);
  std::set<std::string> seen;
  for (int i = 0; i < 2000; ++i) seen.insert(RunValue(h, "num", {"random", {"0", "10"}, ""}));
  EXPECT_EQ(seen, (std::set<std::string>{"0", "1", "2", "3", "4", "5", "6", "7", "8", "9"}));
  EXPECT_EQ(RunValue(h, "num", {"random", {"5", "5"}, ""}), "5");
  for (int i = 0; i < 200; ++i) {
    const int v = std::stoi(RunValue(h, "num", {"random", {"-3", "-1"}, ""}));
    EXPECT_TRUE(v == -3 || v == -2) << v;
  }
}

TEST(Num, RandomFollowsTheEngineGenerator) {
  Harness h;
  h.engine.random.Seed(99);
  lang::Random reference;
  reference.Seed(99);
  for (int i = 0; i < 20; ++i)
    EXPECT_EQ(RunValue(h, "num", {"random", {"100", "1100"}, ""}), std::to_string(100 + reference.Next() % 1000));
}

TEST(Str, Substrings) {
  CheckTable("str", {
      {"sub", {"hello", "1", "3"}, "ell"},
      {"sub", {"hello"}, "h"},               // position 0, count 1
      {"sub", {"hello", "4", "10"}, "o"},    // count shortened at the end
      {"sub", {"hello", "5"}, ""},
      {"sub", {"hello", "6"}, kNothing},     // beyond the length
      {"sub", {"hello", "-2", "2"}, "he"},   // negative position counts as 0
      {"sub", {"hello", "1", "-1"}, ""},
      {"sub", {"texts past the short-text buffer", "6", "20"}, "past the short-text "},
      {"len", {"hello"}, "5"},
      {"len", {""}, "0"},
      {"char", {"65"}, "A"},
      {"char", {"0"}, ""},
      {"char", {"233"}, "\xE9"},
      {"char", {"321"}, "A"},                 // the low byte
      {"right", {"hello", "2"}, "llo"},
      {"right", {"hello", "5"}, ""},
      {"right", {"hello", "-1"}, "hello"},
      {"right", {"hello", "9"}, "hello"},
      {"left", {"hello", "2"}, "he"},
      {"left", {"hello", "-1"}, ""},
      {"left", {"hello", "9"}, "hello"},
      {"left", {"hello"}, ""},
  });
}

TEST(Str, CaseAndTrim) {
  CheckTable("str", {
      {"lower", {"AbC\xC9z"}, "abc\xC9z"},  // ASCII only
      {"upper", {"aBc\xE9z"}, "ABC\xE9Z"},
      {"upper", {""}, ""},
      {"upper", {"texts past the short-text buffer"}, "TEXTS PAST THE SHORT-TEXT BUFFER"},
      {"trim", {" \t\x01hi there\r\n"}, "hi there"},
      {"trim", {"\xA0x\xA0"}, "\xA0x\xA0"},
      {"trim", {"   "}, ""},
  });
}

TEST(Str, Pos) {
  CheckTable("str", {
      {"pos", {"Hello", "L"}, "2"},
      {"pos", {"Hello", "L", "1"}, kNothing},  // case-sensitive
      {"pos", {"Hello", "l", "1"}, "2"},
      {"pos", {"abcabc", "BC", "0", "2"}, "4"},  // from the start position
      {"pos", {"abcabc", "c", "0", "5"}, "5"},
      {"pos", {"abc", ""}, kNothing},
      {"pos", {"abc", "c", "0", "4"}, kNothing},  // start beyond the length
      {"pos", {"abc", "abcd"}, kNothing},
      {"pos", {"x\xE9y", "\xC9"}, kNothing},       // no folding beyond ASCII
      {"pos", {"a.b", "."}, "1"},
  });
}

TEST(Str, PosExSkipsGroups) {
  // p1 text, p2 pattern, p3 case, p4 start, p5 "..", p6 '..', p7 (..), p8 {..}, p9 [..], p10 <..>
  CheckTable("str", {
      {"posex", {"f(a,b),c", ",", "", "", "", "", "1"}, "6"},
      {"posex", {"f(a,b),c", ","}, "3"},                           // nothing skipped
      {"posex", {"f(a,b),c", "(", "", "", "", "", "1"}, "1"},      // found at the opener
      {"posex", {"f((a,b)),c", ",", "", "", "", "", "1"}, "8"},    // nesting counted
      {"posex", {"say \"a,b\", c", ",", "", "", "1"}, "9"},
      {"posex", {"it's 'a,b' ,", ",", "", "", "", "1"}, "7"},     // the ' of it's opens a group
      {"posex", {"f(\")\",x),y", ",", "", "", "1", "", "1"}, "8"}, // quotes honoured inside ( )
      {"posex", {"f(\")\",x),y", ",", "", "", "", "", "1"}, "5"},
      {"posex", {"{a,[b,c]},d", ",", "", "", "", "", "", "1", "1"}, "9"},
      {"posex", {"<a,b>,c", ",", "", "", "", "", "", "", "", "1"}, "5"},
      {"posex", {"a,b,c", ",", "", "2"}, "3"},
      {"posex", {"ABC", "b"}, "1"},
      {"posex", {"ABC", "b", "1"}, kNothing},
      {"posex", {"abc", ""}, kNothing},
      {"posex", {"abc", "a", "", "4"}, kNothing},
  });
}

TEST(Str, PosExStructuralProblemsAreNegative) {
  CheckTable("str", {
      {"posex", {"ab(cd", "x", "", "", "", "", "1"}, "-2"},      // group never closed
      {"posex", {"(x", "y", "", "", "", "", "1"}, "0"},           // ... at position 0
      {"posex", {"a(x", "y", "", "", "", "", "1"}, kNothing},     // ... at position 1
      {"posex", {"ab)c", "x", "", "", "", "", "1"}, "-2"},        // closer without opener
      {"posex", {"ab)c", "c", "", "", "", "", "1"}, "-2"},        // the search stops there
      {"posex", {"xy<a<b>>", "q", "", "", "", "", "", "", "", "1"}, "-4"},  // nested "<"
      {"posex", {"xy(a]b),c", ",", "", "", "", "", "1", "", "1"}, "-4"},   // stray "]" inside
      {"posex", {"ab\"cd", "x", "", "", "1"}, "-2"},
      {"posex", {"ab)c", "c"}, "3"},                              // closers count only when enabled
  });
}

TEST(Str, Replace) {
  CheckTable("str", {
      {"replace", {"aAa", "a", "b"}, "bbb"},
      {"replace", {"aAa", "a", "b", "1"}, "bAb"},
      {"replace", {"aAa", "a", "b", "", "0"}, "bAa"},
      {"replace", {"aAa", "a", "b", "", "1"}, "bbb"},
      {"replace", {"aaa", "aa", "a"}, "aa"},         // left to right, no overlap
      {"replace", {"ab", "a", "aa"}, "aab"},         // the new text is not searched again
      {"replace", {"abc", "", "x"}, "abc"},
      {"replace", {"Hello World", "WORLD", ""}, "Hello "},
  });
}

TEST(Str, AdjustLineBreaks) {
  CheckTable("str", {
      {"adjustlinebreaks", {"a\rb\nc\r\nd\n\re"}, "a\r\nb\r\nc\r\nd\r\ne"},
      {"adjustlinebreaks", {"\n\n"}, "\r\n\r\n"},
      {"adjustlinebreaks", {"\r\n\n\r"}, "\r\n\r\n"},
      {"adjustlinebreaks", {"\n\r\n"}, "\r\n\r\n"},
      {"adjustlinebreaks", {"plain"}, "plain"},
  });
}

TEST(Str, WrapText) {
  std::string words;
  for (int i = 0; i < 20; ++i) words += "aaaa ";
  CheckTable("str", {
      {"wraptext", {"the quick brown fox", "|", "10"}, "the quick |brown fox"},
      {"wraptext", {words}, words.substr(0, 80) + "\n\r" + words.substr(80)},  // LF CR at 80
      {"wraptext", {"say 'a b c d' end", "|", "6"}, "say |'a b c d' |end"},     // not inside quotes
      {"wraptext", {"ab,  cd", "|", "3"}, "ab,  |cd"},          // further break characters stay
      {"wraptext", {"aaaa|bbbb cc", "|", "8"}, "aaaa|bbbb cc"}, // an existing break restarts the count
      {"wraptext", {"abcdefghijkl mn", "|", "5"}, "abcdefghijkl |mn"},  // long word left whole
      {"wraptext", {"one-two.three,four", "|", "5"}, "one-|two.|three,|four"},
      {"wraptext", {"short", "|", "80"}, "short"},
      {"wraptext", {"a b ", "|", "1"}, "a |b "},                // no break at the very end
  });
}

TEST(ValueCommands, UnknownSubCommandCallsUserFunction) {
  Harness h;
  h.Load({"event.go()", "out([str.twice(ab)])", "out([num.half(8)])", "event.end()",
          "function.str:twice(t)", "return([&t][&t])", "function.num:half(n)", "return([num.compute([&n]/2)])"});
  h.Fire("go");
  EXPECT_EQ(h.Joined(), "abab,4");
}

TEST(ValueCommands, WholeStatements) {
  Harness h;
  h.Load({"event.go()", "out([num.compute(2+3*4)])", "out([str.sub(hello.1.3)])",
          "out([str.upper([str.right(hello.2)])])", "event.end()"});
  h.Fire("go");
  EXPECT_EQ(h.Joined(), "14,ell,LLO");
  EXPECT_TRUE(h.host.errors.empty());
}

}  // namespace
