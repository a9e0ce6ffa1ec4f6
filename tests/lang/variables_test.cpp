// Variable references and the var command.
#include <gtest/gtest.h>

#include "ScriptHarness.h"

using langtest::Harness;

namespace {

TEST(Variables, ReferenceForms) {
  Harness h;
  lang::Engine& e = h.engine;
  // Writing to index 5 of a new variable creates it and sizes its elements to 6, indexes 0 through
  // 5.
  lang::WriteVariable(e, "a[5]", "five");
  EXPECT_EQ(e.variables.at(e.variables.Find("a")).elements.size(), 6u);
  EXPECT_EQ(*lang::ReadVariable(e, "a[5]"), "five");
  // Indexes past the end read as an empty string rather than failing.
  EXPECT_EQ(*lang::ReadVariable(e, "a[9]"), "");       // above the highest index
  EXPECT_EQ(*lang::ReadVariable(e, "a[2+3]"), "five");  // index expressions
  lang::WriteVariable(e, "a[6]", "six");                  // one past the highest index
  lang::WriteVariable(e, "a[2]", "two");                  // over an existing element
  // The whole-array form joins every element with "^^": elements "", "", "two", "", "", "five",
  // "six" give this string, with the unset slots left empty.
  EXPECT_EQ(*lang::ReadVariable(e, "a[]"), "^^^^two^^^^^^five^^six");
  EXPECT_FALSE(lang::ReadVariable(e, "missing"));

  // Writing to the whole-array form splits the value on "^^" into elements, so list[1] reads "b".
  lang::WriteVariable(e, "list[]", "a^^b^^c");
  EXPECT_EQ(*lang::ReadVariable(e, "list[]"), "a^^b^^c");
  EXPECT_EQ(*lang::ReadVariable(e, "list[1]"), "b");
  lang::WriteVariable(e, "list[]", "");
  EXPECT_EQ(*lang::ReadVariable(e, "list[]"), "");

  lang::WriteVariable(e, "x", "abc");
  // A leading underscore writes to the variable named by x's value, so this sets "abc".
  lang::WriteVariable(e, "_x", "via x");
  EXPECT_EQ(*lang::ReadVariable(e, "abc"), "via x");
  EXPECT_EQ(*lang::ReadVariable(e, "_x"), "via x");
  lang::WriteVariable(e, "p", "x");
  // Each underscore adds one level: "__p" reads p ("x"), then x ("abc"), then abc.
  EXPECT_EQ(*lang::ReadVariable(e, "__p"), "via x");  // chains on read
  EXPECT_TRUE(h.host.errors.empty());
}

TEST(Variables, ReferenceErrors) {
  Harness h;
  lang::Engine& e = h.engine;
  // A negative index is refused with -1 and reports kBadIndexMessage.
  EXPECT_EQ(lang::WriteVariable(e, "a[-1]", "x"), -1);
  EXPECT_FALSE(lang::ReadVariable(e, "a[zz]"));
  EXPECT_FALSE(lang::ReadVariable(e, "_nobody"));
  EXPECT_EQ(lang::WriteVariable(e, "_nobody", "x"), -1);
  // The errors arrive in call order: two bad indexes, then the failed dynamic read and write.
  EXPECT_EQ(h.host.errors, (std::vector<std::string>{lang::kBadIndexMessage, lang::kBadIndexMessage,
                                                     lang::kBadDynamicNameMessage, lang::kBadDynamicNameMessage}));
  // A failed dynamic write must not create a variable under the name it tried.
  EXPECT_EQ(e.variables.Find("nobody"), -1);
}

// Assignment targets with segments: indexes from variables, dynamic names, values
// that bring segments of their own (examined again), bad indexes.
TEST(Variables, AssignmentTargets) {
  Harness h;
  lang::Engine& e = h.engine;
  lang::WriteVariable(e, "i", "3");
  lang::WriteVariable(e, "k", "4");
  lang::WriteVariable(e, "n", "b");
  lang::WriteVariable(e, "v", langtest::Compiled("[&k]"));
  lang::WriteVariable(e, "bad", "x");
  // The v entry holds "[&k]", which is examined again, so a<[&v]> writes to a[4] and replaces
  // "two". The _n entry writes to b, the name held in n, and str.len(xy) makes c's index 2.
  h.Load({"event.go()", "&a<[&i]>=s(one)", "&a<[&i]+1>=s(two)", "&_n<[&i]>=s(three)", "&a<[&v]>=s(four)",
          "&a<[&bad]>=s(five)", "&c<[str.len(xy)]>=s(six)",
          // Reads through the same forms, static and built.
          "out([&a<[&i]>])", "out([&a<3>])", "out([&a<[&i]+1>])", "out([&a<[&i]-9>])", "out([&nobody<[&i]>])",
          "out([&a<[&bad]>])", "out([&c<>])", "out([&_n<[&i]>])", "event.end()"});
  h.Fire("go");
  EXPECT_EQ(h.Var("a", 3), "one");
  EXPECT_EQ(h.Var("a", 4), "four");
  EXPECT_EQ(h.Var("b", 3), "three");
  EXPECT_EQ(h.Var("c", 2), "six");
  // In order: a[3], a<3>, a[4], then empty reads for a[-6], nobody, and the bad index. Next comes
  // c[], whose unset slots 0 and 1 lead its joined value, then b[3].
  EXPECT_EQ(h.Joined(), "one,one,four,,,,^^^^six,three");
  EXPECT_EQ(h.host.errors, (std::vector<std::string>{lang::kBadIndexMessage, lang::kBadIndexMessage}));
}

// Runs one var statement (harness notation) and returns its result, or "<none>".
std::string Var(Harness& h, std::string_view statement) {
  lang::Result r = lang::SplitStatement(h.engine, langtest::Compiled(statement));
  return r ? *r : "<none>";
}

TEST(VarCommand, Table) {
  Harness h;
  lang::WriteVariable(h.engine, "arr[]", "b^^A^^c^^d^^e");
  struct Case {
    const char* statement;
    const char* result;
    const char* arrayAfter;  // arr[] after the statement
  } cases[] = {
      {"var.array.count(arr)", "5", "b^^A^^c^^d^^e"},
      {"var.array.count(none)", "0", "b^^A^^c^^d^^e"},
      {"var.array.getstring(arr.-)", "b-A-c-d-e", "b^^A^^c^^d^^e"},
      {"var.array.getstring(arr)", "bAcde", "b^^A^^c^^d^^e"},
      {"var.array.sort(arr)", "<none>", "A^^b^^c^^d^^e"},
      {"var.array.remove(arr.1)", "<none>", "A^^c^^d^^e"},
      {"var.array.remove(arr.9)", "<none>", "A^^c^^d^^e"},
      {"var.array.insert(arr.1.x)", "<none>", "A^^x^^c^^d^^e"},
      {"var.array.insert(arr.6.z)", "<none>", "A^^x^^c^^d^^e^^^^z"},
      {"var.array.clear(arr.2)", "<none>", "A^^x"},
      {"var.array.clear(arr)", "<none>", ""},
      {"var.array.insert(arr.0.q)", "<none>", "q^^"},
      {"var.array.remove(arr.1)", "<none>", "q"},
      {"var.array.remove(arr.0)", "<none>", ""},
  };
  // Every case works on the same arr, so each row's arrayAfter is the start of the next row.
  for (const Case& c : cases) {
    EXPECT_EQ(Var(h, c.statement), c.result) << c.statement;
    EXPECT_EQ(*lang::ReadVariable(h.engine, "arr[]"), c.arrayAfter) << c.statement;
  }
}

TEST(VarCommand, CountersAndIndexes) {
  Harness h;
  EXPECT_EQ(Var(h, "var.inc(n)"), "1");  // created on first use
  std::string seq;
  // Step 1 up to a limit of 10 with wrap 0: reaching 10 gives 0 instead, so the eleven calls end
  // in 9, 0, 1.
  for (int i = 0; i < 11; ++i) seq += Var(h, "var.inc(w.1.10.0)") + " ";
  EXPECT_EQ(seq, "1 2 3 4 5 6 7 8 9 0 1 ");
  for (int i = 0; i < 3; ++i) Var(h, "var.inc(s.5.12)");
  EXPECT_EQ(h.Var("s"), "12");  // without a wrap value it stops at the limit
  // 0 - 2 gives -2. The next step, -4, passes the limit -3, so it wraps to 9.
  EXPECT_EQ(Var(h, "var.dec(d.2.-3.9)"), "-2");
  EXPECT_EQ(Var(h, "var.dec(d.2.-3.9)"), "9");

  // The counters n, w, s and d have been made, at indexes 0 to 3, so getname(4) finds nothing.
  EXPECT_EQ(Var(h, "var.count()"), "4");
  EXPECT_EQ(Var(h, "var.getindex(w)"), "1");
  EXPECT_EQ(Var(h, "var.getname(1)"), "w");
  EXPECT_EQ(Var(h, "var.getname(4)"), "<none>");
  EXPECT_EQ(Var(h, "var.exists(w)"), "1");
  Var(h, "var.free(w)");
  EXPECT_EQ(Var(h, "var.exists(w)"), "0");
  EXPECT_EQ(Var(h, "var.getindex(s)"), "1");  // later variables move down
  // Variable 1 is now s, and this sets its element 3.
  Var(h, "var.set(1.3.x)");
  EXPECT_EQ(Var(h, "var.get(1.3)"), "x");
  EXPECT_EQ(Var(h, "var.get(1.9)"), "<none>");
  EXPECT_EQ(Var(h, "var.get(7)"), "<none>");
  EXPECT_EQ(Var(h, "var.getindex(nobody)"), "<none>");
}

TEST(VarCommand, UnknownWordCallsUserFunction) {
  Harness h;
  // "mine" is no var keyword, so the statement calls the script's function.var:mine with 7 as v.
  h.Load({"event.go()", "var.mine(7)", "event.end()", "function.var:mine(v)", "out([&v])", "return()"});
  h.Fire("go");
  EXPECT_EQ(h.Joined(), "7");
}

}  // namespace
