// Planned evaluation against in-place evaluation: the same scripts run both ways
// must print, store, report and queue exactly the same. A table of scripts aimed at
// what plans do differently (statements split once, laid-out parameters, values
// bringing separators or segments, synchronous calls, cached variables and
// handlers), then scripts generated from a small grammar.
#include <gtest/gtest.h>

#include <random>

#include "DifferentialRun.h"
#include "ScriptHarness.h"
#include "lang/Compiler.h"

namespace {

// Diagnostics are discarded and a failed compile yields an empty text. ScriptTable asserts against
// that, and GeneratedScripts skips the seed.
std::string Compile(std::string_view source) {
  lang::CompiledScript compiled;
  std::vector<lang::CompileDiagnostic> diagnostics;
  if (!lang::CompileSourceText(source, compiled, diagnostics)) return {};
  return compiled.text;
}

// Statement budget for each run, past which the watchdog stops it.
constexpr uint64_t kStatements = 200000;
// Memory budget for each run: 16 << 20 = 16,777,216 bytes.
constexpr size_t kMemory = size_t{16} << 20;

// Runs a compiled script both ways; an empty text when they agree, "not comparable"
// when the statement watchdog, the memory budget or the statement size limit stopped
// either run, else the difference.
std::string Disagreement(const std::string& compiled) {
  // Both runs use the same compiled text and budgets; only the planned flag differs.
  langtest::Observed planned = langtest::RunObserved(compiled, true, kStatements, kMemory);
  langtest::Observed inPlace = langtest::RunObserved(compiled, false, kStatements, kMemory);
  if (planned.watchdog || inPlace.watchdog || planned.limitReached || inPlace.limitReached) return "not comparable";
  // Observed compares everything both runs printed, stored, reported and queued; Difference then
  // describes where they part.
  if (planned == inPlace) return {};
  return langtest::Observed::Difference(planned, inPlace);
}

struct Script {
  // Shown by SCOPED_TRACE, so a failure names the script.
  const char* name;
  // Source form for kScripts, harness notation for kCompiledLines.
  const char* source;
};

const Script kScripts[] = {
    {"assignments and arithmetic",
     "event.go\n  &a = 2*3\n  &b = &a+&a*2-1\n  &c = 8/2*2\n  &d = -7/2\n  &e = name\n  &f = 1.5\n"
     "  out(&a, &b, &c, &d, &e, &f, 1+2)\nevent.end\n"},
    {"indexes and whole arrays",
     "event.go\n  &i = 2\n  &a[&i] = two\n  &a[&i+1] = three\n  &a[5] = five\n  out(&a[], &a[&i], &a[9], &a[])\n"
     "  &l[] = x^^y^^z\n  out(&l[1], var.array.count(l))\n  &l[] = \"\"\n  out(&l[], var.array.count(l))\n"
     "  &a[-1] = bad\n  out(&a[zz], &nobody[&i])\nevent.end\n"},
    {"dynamic names",
     "event.go\n  &x = abc\n  &_x = via\n  &p = x\n  out(&abc, &_x, &__p)\n  &_x[2] = two\n  out(&abc[], &_nobody)\n"
     "  &_missing = 1\nevent.end\n"},
    {"values holding separators and segments",
     "event.go\n  &sep = str.char(142)\n  &close = str.char(144)\n  &k = kept\n"
     "  &seg = str.char(14)\"&k\"str.char(15)\n  out(a&sep\"b\", c)\n  out(&seg, x&seg&seg)\n"
     "  &t = s(&seg)\n  out(&t, str.len(&seg))\n  out(1&close, 2)\n  &v[&seg] = indexed\n"
     "  &self = str.char(14)\"&self\"str.char(15)\n  out(&self)\nevent.end\n"},
    {"nested commands and conditions",
     "event.go\n  &n = 5\n  out(num.abs(num.compute(1-&n)), ?(&n > 3, big, small), ?(&n = 5 && 1 = 0 || 2 = 2, y, n))\n"
     "  if(&n >= 5)\n    out(yes)\n  if.else\n    out(no)\n  if.end\n  if(abc = ABC)\n    out(folded)\n  if.end\n"
     "  out(str.upper(str.sub(\"hello world\", 2, 5)), str.pos(str.upper(x&n), X5))\n"
     "  out(?(, a, b), ?(only))\nevent.end\n"},
    {"loops",
     "event.go\n  for(&i, 0, 3)\n    out(&i)\n  for.next\n  for(&i, 5, 0, -2)\n    for(&j, 0, 2)\n      out(&i&j)\n"
     "      for.exit\n    for.next\n  for.next\n  &w = 0\n  while(&w < 3)\n    &w = &w+1\n    if(&w = 2)\n"
     "      while.exit\n    if.end\n  while.end\n  out(w&w)\n  var.inc(c, 1, 3, 0)\n  var.inc(c, 1, 3, 0)\n"
     "  out(var.inc(c, 1, 3, 0), var.dec(d))\nevent.end\n"},
    {"function calls inside statements",
     "event.go\n  &x = f(2)+1\n  out(&x, f(3)f(4), g(1))\n  f(9)\n  &r = s(f(1)\"-\"f(2))\n  out(&r, &a)\nevent.end\n"
     "function.f(&a)\n  return(&a*10)\nfunction.g(&a)\n  &y = f(&a+1)\n  return(&y&a)\n"},
    {"recursion past the synchronous depth",
     "event.go\n  &r = down(40)\n  out(&r, &n)\nevent.end\n"
     "function.down(&n)\n  if(&n = 0)\n    return(end)\n  if.end\n  &m = &n-1\n  return(down(&m)\"<\"&n)\n"},
    {"errors in functions and handlers",
     "event.go\n  &x = f(1)\n  out(after, &x)\n  nosuch(2)\n  h()\n  out(never)\nevent.end\n"
     "event.error\n  out(error, system.lasterror())\nevent.end\n"
     "function.f(&a)\n  nosuch.inner(&a)\n  return(&a)\nfunction.h()\n  event.end\n"},
    {"errors without a handler",
     "event.go\n  &x = f(1)+g()\n  out(&x)\n  return(1)\n  while.end\n  for.next\n  if.end\n  var.nope(1)\n"
     "  str.nope(2)\n  out([unclosed)\nevent.end\nfunction.f(&a)\n  zz(&a)\n  return(&a)\nfunction.g()\n  function.end\n"},
    {"events and the queue",
     "event.go\n  doevent.later(0, 3)\n  doevent.later(0)\n  doevent.later(0)\n  doevent.soon(100)\n  out(queued)\n"
     "event.end\nevent.later\n  out(later)\n  event.end\nevent.soon\n  out(soon)\nevent.end\n"},
    {"var command",
     "event.go\n  &a[] = c^^A^^b\n  var.array.sort(a)\n  out(&a[], var.array.getstring(a, -))\n"
     "  var.array.insert(a, 1, new)\n  var.array.remove(a, 0)\n  var.array.clear(a, 2)\n  out(&a[], var.exists(a))\n"
     "  out(var.getname(var.getindex(a)), var.get(var.getindex(a), 1), var.count())\n"
     "  var.set(var.getindex(a), 4, four)\n  out(&a[])\n  var.free(a)\n  out(var.exists(a), &a)\n"
     "  var.set(0, 2000000000, x)\n  var.array.insert(b, 16777216, x)\n  &c[16777216] = x\nevent.end\n"},
    {"property form and words from variables",
     "event.go\n  &what = upper\n  out(str.&what(abc))\n  &kw = str\n  out(&kw.len(abcd))\n  out(f.g(1))\n"
     "event.end\nfunction.f:g(&p)\n  return(fg&p)\n"},
    {"labels with segments",
     "event.go\n  &i = 1\n  &a[&i] = one\n  &a[&i+1] = two\n  &n = a\n  &_n[&i] = dyn\n  &b[str.len(xyz)] = three\n"
     "  &a[f(1)] = called\n  out(&a[], &b[])\nevent.end\nfunction.f(&x)\n  return(&x+2)\n"},
    {"statements that hold many segments",
     "event.go\n  &v = 1\n  out(&v&v&v&v&v&v&v&v&v&v&v&v&v&v&v&v, s(s(s(s(s(s(s(s(s(&v))))))))))\n"
     "  out(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15)\nevent.end\n"},
};

// Compiled lines the compiler never writes (a package may hold them all the same),
// in the harness notation.
const Script kCompiledLines[] = {
    // A segment after the parameter closer: with an empty value the closer ends the
    // statement after all (found by fuzz_diff_eval).
    {"segment after the closer", "s(1)[&i]"},
    {"segment after the closer, with a value", "out(1)[&v]"},
    {"empty segment in a target", "&a<[[&i]]>=s(1)"},
    {"unclosed statement ending in a segment", "out(1.[&v]"},
    {"fourteen parameters around segments", "out(1.2.3.4.5.6.7.8.9.10.11.12.[&v].[&v])"},
};

TEST(PlannedAgainstInPlace, CompiledLines) {
  for (const Script& line : kCompiledLines) {
    SCOPED_TRACE(line.name);
    // Lines are joined with CRLF. The line under test sits after &v is given a value and before &a
    // is printed, so its effect on either variable is observed.
    const std::string compiled = langtest::Compiled("event.go()") + "\r\n" + langtest::Compiled("&v=s(x)") +
                                 "\r\n" + langtest::Compiled(line.source) + "\r\n" +
                                 langtest::Compiled("out([&a<>])");
    EXPECT_EQ(Disagreement(compiled), "");
  }
}

TEST(PlannedAgainstInPlace, ScriptTable) {
  for (const Script& script : kScripts) {
    SCOPED_TRACE(script.name);
    std::string compiled = Compile(script.source);
    // A script the compiler rejects is a table error, so it fails here rather than comparing two
    // empty runs.
    ASSERT_FALSE(compiled.empty());
    // The script must do something observable, or the comparison proves nothing.
    langtest::Observed planned = langtest::RunObserved(compiled, true);
    EXPECT_FALSE(planned.printed.empty() && planned.reports.empty());
    EXPECT_EQ(Disagreement(compiled), "");
  }
}

// Scripts from a small grammar: assignments, prints, conditions and loops over a
// few variables, with nested commands, function calls and values that bring
// separators or segment bytes of their own.
class Generator {
 public:
  // Seeding the engine makes each seed reproduce the same script, which is why a failure prints
  // the seed with its source.
  explicit Generator(uint32_t seed) : random_(seed) {}

  std::string Script() {
    // &sep and &seg are set before any generated statement, so any of them may use these values.
    std::string s = "event.go\n  &sep = str.char(142)\n  &seg = str.char(14)\"&v\"str.char(15)\n";
    // Both bounds are inclusive, giving 4 to 12 top-level statements.
    const int lines = Pick(4, 12);
    for (int i = 0; i < lines; ++i) s += Statement(1);
    // f appends its argument to &v and returns it plus 1, so calls inside statements change a
    // variable that later references read. g runs one generated statement before returning an
    // expression.
    s += "event.end\nfunction.f(&p)\n  &v = &v&p\n  return(&p+1)\nfunction.g(&p, &q)\n  " + Statement(0) +
         "  return(" + Expression(1) + ")\n";
    return s;
  }

 private:
  int Pick(int low, int high) { return std::uniform_int_distribution<int>(low, high)(random_); }
  template <size_t N>
  const char* One(const char* const (&choices)[N]) {
    // Picks an index from 0 to N-1 with equal chance.
    return choices[static_cast<size_t>(Pick(0, static_cast<int>(N) - 1))];
  }

  std::string Reference() {
    static const char* const kNames[] = {"&a", "&b", "&v", "&i", "&a[&i]", "&a[2]", "&a[]", "&_n", "&sep", "&seg"};
    return One(kNames);
  }

  std::string Expression(int depth) {
    // Above depth 2 only cases 0 to 3 can be chosen, and case 3 is the only recursive one among
    // them. Each deeper level therefore recurses with a 1-in-4 chance, and the expression ends.
    switch (Pick(0, depth > 2 ? 3 : 9)) {
      case 0: return std::to_string(Pick(-3, 20));
      case 1: return Reference();
      case 2: return One({"abc", "\"A b\"", "x1", "\"\"", "1-", "2*3"});
      case 3: return Reference() + One({"+", "-", "*", "/", "", "\"^^\""}) + Expression(depth + 1);
      case 4: return "str.len(" + Expression(depth + 1) + ")";
      case 5: return "f(" + Expression(depth + 1) + ")";
      case 6: return "g(" + Expression(depth + 1) + ", " + Expression(depth + 1) + ")";
      case 7: return "?(" + Condition(depth + 1) + ", " + Expression(depth + 1) + ", " + Expression(depth + 1) + ")";
      // The sub-string result is followed directly by another expression, so the two are
      // concatenated.
      case 8: return "str.sub(" + Expression(depth + 1) + ", 1, 2)" + Expression(depth + 1);
      // Cases 9 and up print from inside an expression, and the value out returns is used in turn.
      default: return "out(" + Expression(depth + 1) + ")";
    }
  }

  std::string Condition(int depth) {
    // One comparison, and with a 1-in-4 chance (Pick(0, 3) == 0) an extra "&& ... = 1" clause.
    return Expression(depth) + One({" = ", " <> ", " < ", " >= "}) + Expression(depth) +
           (Pick(0, 3) == 0 ? std::string(" && ") + Expression(depth) + " = 1" : std::string());
  }

  std::string Statement(int indent) {
    // Two spaces per indent level. A nested body is generated at level 0 and prefixed with pad
    // plus two spaces.
    const std::string pad(static_cast<size_t>(2 * indent), ' ');
    switch (Pick(0, 9)) {
      case 0: return pad + "if(" + Condition(1) + ")\n" + pad + "  " + Statement(0) + pad + "if.end\n";
      case 1:
        // The loop bound is 0 to 3, so a body runs at most four times per loop.
        return pad + "for(&i, 0, " + std::to_string(Pick(0, 3)) + ")\n" + pad + "  " + Statement(0) + pad +
               "for.next\n";
      case 2: return pad + "&n = " + One({"a", "b", "v", "zz"}) + "\n";
      case 3: return pad + "var.inc(i)\n";
      case 4: return pad + "out(" + Expression(1) + ", " + Expression(1) + ")\n";
      // Cases 5 to 9, half the picks, are assignments, including indexed, dynamic-name and
      // whole-array targets.
      default: return pad + One({"&a", "&b", "&v", "&a[&i]", "&_n", "&a[]", "&a[&i+1]"}) + " = " + Expression(1) + "\n";
    }
  }

  std::mt19937 random_;
};

TEST(PlannedAgainstInPlace, GeneratedScripts) {
  int compared = 0;
  for (uint32_t seed = 1; seed <= 250; ++seed) {
    std::string source = Generator(seed).Script();
    std::string compiled = Compile(source);
    // A seed whose script does not compile is skipped without counting.
    if (compiled.empty()) continue;
    std::string difference = Disagreement(compiled);
    if (difference == "not comparable") continue;
    ++compared;
    ASSERT_EQ(difference, "") << "seed " << seed << "\n" << source;
  }
  // At least 201 of the 250 seeds must be compared, so at most 49 may be skipped.
  EXPECT_GT(compared, 200);
}

}  // namespace
