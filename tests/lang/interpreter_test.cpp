// Loading, event invocation, the queue, statement splitting and error reports.
#include <gtest/gtest.h>

#include "ScriptHarness.h"
#include "lang/Evaluator.h"

using langtest::Compiled;
using langtest::Harness;

namespace {

TEST(Loader, LinesLabelsAndIndexes) {
  lang::Script s;
  std::string text = " \r\n\b  " + Compiled("event.a()") + "\n\n\t" + Compiled("x()") + "\r" +
                     Compiled("&total=s(5)") + "\n" + Compiled("event.end()") + "\n" + Compiled("event.a()") +
                     "\n" + Compiled("function.exit()") + "\n" + Compiled("function.f(a.b)");
  ASSERT_TRUE(s.Load(text));
  ASSERT_EQ(s.lineCount(), 7);
  EXPECT_EQ(s.line(1).code, "\tx\x8F\x90");  // a leading tab stays
  // A "&name=" prefix is split off into the label, and the code keeps only the statement after it.
  EXPECT_EQ(s.line(2).label, "total");
  EXPECT_EQ(s.line(2).code, Compiled("s(5)"));
  // Each declaration appends its name and "--", so the event declared twice appears twice here,
  // while events() still holds two entries.
  EXPECT_EQ(s.declaredEvents(), "a--a--");
  ASSERT_EQ(s.events().size(), 2u);
  EXPECT_EQ(s.events()[1].line, 4);
  ASSERT_EQ(s.functions().size(), 1u);
  EXPECT_EQ(s.functions()[0].name, "f");
  EXPECT_EQ(s.FunctionLine("f"), 6);
  // Loading text made only of line breaks and spaces still succeeds, and it replaces the seven
  // earlier lines instead of adding to them.
  EXPECT_TRUE(s.Load("\r\n  \n"));
  EXPECT_EQ(s.lineCount(), 0);
}

TEST(Loader, ComplementedFile) {
  std::string text = Compiled("event.go()");
  // The text is complemented before it is written, so the declaredEvents check below shows that
  // LoadScriptFile reverses ComplementBytes before parsing.
  lang::ComplementBytes(text);
  std::string path = ::testing::TempDir() + "/loader.tesk";
  // Binary mode keeps the bytes exactly as complemented.
  FILE* f = fopen(path.c_str(), "wb");
  fwrite(text.data(), 1, text.size(), f);
  fclose(f);
  lang::Script s;
  ASSERT_TRUE(lang::LoadScriptFile(s, path));
  EXPECT_EQ(s.declaredEvents(), "go--");
  // A path that does not exist makes LoadScriptFile return false.
  EXPECT_FALSE(lang::LoadScriptFile(s, path + ".missing"));
}

TEST(Split, ParametersAndErrors) {
  Harness h;
  h.engine.commands.Add("probe", [](lang::Engine& e) -> lang::Result {
    // Probe echoes word 2, a '|' and all thirteen parameter slots, each followed by a comma, so
    // empty slots show up as empty fields.
    std::string s = std::string(e.record.word(2)) + "|";
    for (int p = 1; p <= 13; ++p) s += e.record.param(p) + ",";
    return s;
  });
  // Each call compiles the notation and splits and runs it at once; the dereference relies on
  // probe always returning a value.
  auto run = [&](std::string_view notation) { return *lang::SplitStatement(h.engine, Compiled(notation)); };
  EXPECT_EQ(run("probe()"), "|,,,,,,,,,,,,,");
  // The two adjacent dots leave parameter 2 empty rather than merging it away.
  EXPECT_EQ(run("probe.x(a..b)"), "x|a,,b,,,,,,,,,,,");
  EXPECT_TRUE(h.host.errors.empty());
  EXPECT_EQ(run("probe(a"), "|a,,,,,,,,,,,,,");  // no closer: reported, still run
  EXPECT_EQ(h.host.errors.back(), lang::kSyntaxMessage);
  // Fourteen parameters are given, but only thirteen slots are filled; the fourteenth is dropped
  // and one more error is reported.
  EXPECT_EQ(run("probe(1.2.3.4.5.6.7.8.9.10.11.12.13.14)"), "|1,2,3,4,5,6,7,8,9,10,11,12,13,");
  EXPECT_EQ(h.host.errors.size(), 2u);
  // Words are cut at 31 characters.
  EXPECT_EQ(run("probe." + std::string(40, 'w') + "()").substr(0, 32), std::string(31, 'w') + "|");
}

TEST(Evaluate, NestedSegmentsInnermostFirst) {
  Harness h;
  // Innermost segments go first: [&a] gives 2, num.x([&a]) calls the user function num:x which
  // returns 3, and s(2*3) leaves 6 in &b.
  h.Load({"event.go()", "&a=s(2)", "&b=s([&a]*[num.x([&a])])", "out([&b])", "event.end()",
          "function.num:x(n)", "return(3)"});
  h.Fire("go");
  EXPECT_EQ(h.Joined(), "6");
}

// Plans remember a statement's sub-command row and the user function its words
// name; registering a keyword later must be seen by every plan made before.
TEST(Evaluate, PlannedDispatchFollowsKeywordChanges) {
  Harness h;
  h.Load({"event.go()", "out([str.upper(ab)])", "out([str.nosuch(b)])", "out([f(1)])", "str.upper(c)",
          "event.end()", "function.str:nosuch(x)", "return(n[&x])", "function.f(x)", "return(f[&x])"});
  h.Fire("go");
  // The built-in str handles upper, the unknown sub-command nosuch falls back to the user function
  // str:nosuch, and f(1) calls function f.
  EXPECT_EQ(h.Joined(), "AB,nb,f1");
  h.out.clear();
  // Re-adding "str" replaces the whole keyword, so even nosuch no longer reaches the user function
  // on the second firing.
  h.engine.commands.Add("str", [](lang::Engine& e) -> lang::Result { return "new:" + std::string(e.record.word(2)); });
  // A keyword named f now takes precedence over the user function of the same name, and the plan
  // must see it.
  h.engine.commands.Add("f", [](lang::Engine& e) -> lang::Result { return "kw" + e.record.param(1); });
  h.Fire("go");
  EXPECT_EQ(h.Joined(), "new:upper,new:nosuch,kw1");
  EXPECT_TRUE(h.host.errors.empty());
}

TEST(Evaluate, SeparatorInAResultSplitsParameters) {
  Harness h;
  // The expected output holds only the text before the value's middle byte, showing that the byte
  // cut the substituted value into separate parameters.
  h.engine.variables.SetElement(h.engine.variables.FindOrCreate("v"), 0, "x\x8Ey");
  h.Load({"event.go()", "out([&v])", "event.end()"});
  h.Fire("go");
  EXPECT_EQ(h.Joined(), "x");
}

// Values bringing separators split the statement as if its text had been built
// and split again, wherever the value lands.
TEST(Evaluate, SeparatorsInValuesAnywhere) {
  struct Case {
    const char* value;  // of &v, in the harness notation
    const char* line;
    const char* expected;
    // The number of host errors this case is expected to leave.
    size_t errors;
  };
  // For "out([str.upper(a[&v]b)])" with &v = "x.y", the text becomes "ax" and "yb" as two
  // parameters. Upper-casing p1 gives "AX"; with &v = "a" it stays one parameter, "aab", which
  // gives "AAB".
  const Case cases[] = {
      {"x.y", "out([str.upper([&v])])", "X", 0},
      {"z)", "out([&v]", "z", 0},                 // the value closes the parameters
      {"z)", "out([&v])", "z)", 0},                // inside: only the last closer counts
      {"x.y", "out(<[&v][f()]>)", "<x", 0},        // a call after the split still returns
      {"x.y", "out([str.upper(a[&v]b)])", "AX", 0},
      {"a", "out([str.upper(a[&v]b)])", "AAB", 0},
  };
  for (const Case& c : cases) {
    // A fresh harness per case keeps variables and error counts from one case out of the next.
    Harness h;
    // Compiled turns the notation into stored bytes, so a '.' or ')' in a value arrives as the
    // same byte a compiled statement would hold.
    h.engine.variables.SetElement(h.engine.variables.FindOrCreate("v"), 0, Compiled(c.value));
    h.Load({"event.go()", c.line, "event.end()", "function.f()", "return(q)"});
    h.Fire("go");
    // The expected text is compiled too, because the printed value may keep such bytes.
    EXPECT_EQ(h.Joined(), Compiled(c.expected)) << c.line << " with " << c.value;
    EXPECT_EQ(h.host.errors.size(), c.errors) << c.line << " with " << c.value;
  }
}

TEST(Evaluate, SelfReproducingValueIsBounded) {
  Harness h;
  // Each value reproduces its own reference when substituted (&w twice over), so the expansion
  // would never end on its own.
  h.engine.variables.SetElement(h.engine.variables.FindOrCreate("v"), 0, "\x0E&v\x0F");
  h.engine.variables.SetElement(h.engine.variables.FindOrCreate("w"), 0, "\x0E&w\x0F\x0E&w\x0F");
  h.Load({"event.go()", "out([&v])", "out([&w])", "out(done)", "event.end()"});
  h.Fire("go");
  EXPECT_EQ(h.Joined(), "done");
  // One error per runaway statement; only the first is checked to be the runaway message, and
  // out(done) still runs afterwards.
  ASSERT_EQ(h.host.errors.size(), 2u);
  EXPECT_EQ(h.host.errors[0], lang::kRunawayMessage);
}

TEST(Events, WindowNameSuffixAndSubstringPretest) {
  Harness h;
  h.Load({"event.mouse:down:main()", "out(main)", "event.end()", "event.mouse:down()", "out(plain)",
          "event.end()"});
  // Fired this way, only the handler declared with the :main suffix runs, and Fire reports 1 for a
  // match.
  EXPECT_EQ(h.Fire("mouse:down", false, 0, true), 1);
  EXPECT_EQ(h.Joined(), "main");
  EXPECT_EQ(h.Fire("keyboard"), 0);                       // never declared
  EXPECT_EQ(h.Fire("mouse:down:ma"), 1);                  // a substring passes, runs nothing
  EXPECT_EQ(h.Joined(), "main");
}

TEST(Events, QueueWhileBusyAndDeliverWhenIdle) {
  Harness h;
  // x raises doevent.b three times inside one statement while a is still running, so none of them
  // can be delivered yet.
  h.Load({"event.a()", "x()", "event.end()", "function.x()", "&r=s([doevent.b()][doevent.b()][doevent.b()])",
          "out(a)", "return()", "event.b()", "out(b)", "event.end()"});
  h.Fire("a");
  EXPECT_EQ(h.Joined(), "a");
  EXPECT_EQ(h.engine.queue.size(), 2u);  // a third copy of a waiting name is dropped
  // Three calls are made for two waiting entries; the output shows b delivered twice and the queue
  // empty afterwards.
  lang::ProcessEventQueue(h.engine);
  lang::ProcessEventQueue(h.engine);
  lang::ProcessEventQueue(h.engine);
  EXPECT_EQ(h.Joined(), "a,b,b");
  EXPECT_TRUE(h.engine.queue.empty());
}

TEST(Events, FiringWhileBusyQueuesAndRunNowReplacesState) {
  Harness h;
  h.Load({"event.a()", "out(a1)", "fire.b()", "out(a2)", "fire.c()", "out(a3)", "event.end()",
          "event.b()", "out(b)", "event.end()", "event.c()", "out(c)", "event.end()"});
  // "fire" raises b queued and c run-now from inside a statement.
  h.engine.commands.Add("fire", [](lang::Engine& e) -> lang::Result {
    // Only c is raised run-now; b goes to the queue because a handler is already running.
    lang::FireEvent(e, e.record.word(2), e.record.word(2) == "c", -1, false);
    return std::nullopt;
  });
  h.Fire("a");
  EXPECT_EQ(h.Joined(), "a1,a2,c");  // the run-now handler ended the outer one
  // After the run-now handler returns, no line is current, so nothing of a resumes and "a3" never
  // prints.
  EXPECT_EQ(h.engine.state.currentLine, -1);
  // The queued b runs only when the queue is processed, after a has been abandoned.
  lang::ProcessEventQueue(h.engine);
  EXPECT_EQ(h.Joined(), "a1,a2,c,b");
}

TEST(Events, CurrentEventIsNotRestartedExceptLoad) {
  Harness h;
  h.Load({"event.a()", "out(a)", "again.a()", "event.end()", "event.load()", "&n=var.inc(n)",
          "out([&n])", "if([~[&n]@23])", "again.load()", "if.end()", "event.end()"});
  h.engine.commands.Add("again", [](lang::Engine& e) -> lang::Result {
    lang::FireEvent(e, e.record.word(2), true, -1, false);
    return std::nullopt;
  });
  h.Fire("a");
  EXPECT_EQ(h.Joined(), "a");
  h.out.clear();
  h.Fire("load");
  EXPECT_EQ(h.Joined(), "1,2,3");  // "load" restarts itself
}

TEST(Events, DeclaredTwiceRunsBoth) {
  Harness h;
  // Both handlers declared for a run, in the order they were declared.
  h.Load({"event.a()", "out(1)", "event.end()", "event.a()", "out(2)", "event.end()"});
  h.Fire("a");
  EXPECT_EQ(h.Joined(), "1,2");
}

TEST(Events, DoEventWaitsForItsDueTime) {
  Harness h;
  h.Load({"event.a()", "doevent.b(500)", "event.end()", "event.b()", "out(b)", "event.end()"});
  h.Fire("a");
  // 499 ms after firing, b is still 1 ms short of its 500 ms delay, so processing delivers
  // nothing.
  h.host.now += 499;
  lang::ProcessEventQueue(h.engine);
  EXPECT_EQ(h.Joined(), "");
  EXPECT_EQ(lang::MillisecondsUntilNextDue(h.engine), 1);
  h.host.now += 1;
  EXPECT_TRUE(lang::HasDueEvent(h.engine));
  lang::ProcessEventQueue(h.engine);
  EXPECT_EQ(h.Joined(), "b");
}

TEST(Events, UndeliverableEntriesWakeNobody) {
  Harness h;
  h.Load({"event.a()", "doevent.nobody()", "event.end()"});
  h.Fire("a");
  EXPECT_EQ(h.engine.queue.size(), 1u);  // queued, but never delivered
  EXPECT_FALSE(lang::HasDueEvent(h.engine));
  // -1 means no deliverable entry is waiting, even though the queue is not empty.
  EXPECT_EQ(lang::MillisecondsUntilNextDue(h.engine), -1);
  lang::ProcessEventQueue(h.engine);
  // Processing leaves the undeliverable entry in place rather than discarding it.
  EXPECT_EQ(h.engine.queue.size(), 1u);
}

TEST(Errors, ReportTextAndErrorEvent) {
  Harness h;
  h.Load({"event.go()", "&x=nothing.here(1.[&y])", "out(after)", "event.end()", "event.error()",
          "out(handled)", "event.end()"});
  h.Fire("go");
  // The unknown keyword stops go before out(after), and the error handler runs instead.
  EXPECT_EQ(h.Joined(), "handled");  // the faulty handler is abandoned
  // Fields of the error report are joined by this byte sequence, and each field, including the
  // last, is followed by one.
  const std::string sep = "\x5E\xA8\x7E\x5E\x7E";
  // The fields are the event, the failing line counted from 0, the message, and the command as
  // evaluated. In that command the unset [&y] left an empty second parameter that does not show.
  // The last field is the stored statement text.
  EXPECT_EQ(h.engine.state.lastError, "event.go" + sep + "1" + sep + lang::kUnknownKeywordMessage + sep +
                                           "nothing.here(1)" + sep + "x=nothing.here(1.[&y])" + sep);
}

// An error inside a user function is reported as the event whose handler called
// it, and the report names the function; once the function has returned, or when an
// error left it unfinished, later reports name no function.
TEST(Errors, InsideFunctionsNameTheEventAndTheFunction) {
  // The same script is checked with planned and with in-place evaluation, and both must give
  // identical reports.
  for (bool planned : {true, false}) {
    SCOPED_TRACE(planned ? "planned" : "in place");
    Harness h;
    h.engine.state.planned = planned;
    // LoadSource takes source form, which is compiled before loading, unlike Load's harness
    // notation.
    ASSERT_TRUE(h.LoadSource(
        "event.go\n  f(1)\n  &r = g(2)+1\n  nosuch.top()\n  h(3)\n  nosuch.never()\nevent.end\n"
        "event.later\n  nosuch.later()\nevent.end\n"
        "function.f(&n)\n  nosuch.inf()\n  return(1)\n"
        "function.g(&n)\n  &v = f(2)+1\n  return(2)\n"
        "function.h(&n)\n  nosuch.inh()\n  event.end\n"));
    h.Fire("go");
    // Firing later after go shows what h's unfinished frame leaves behind for the next handler.
    h.Fire("later");
    struct Row {
      const char* context;
      const char* function;
      const char* command;
    };
    const Row rows[] = {
        {"event.go", "f", "nosuch.inf()"},    // called as a whole statement
        {"event.go", "f", "nosuch.inf()"},    // called from g, called from inside a statement
        {"event.go", "", "nosuch.top()"},     // after both returned
        {"event.go", "h", "nosuch.inh()"},    // h ends "go" without returning
        {"event.later", "", "nosuch.later()"},  // h's frame is left behind, unnamed
    };
    ASSERT_EQ(h.host.reports.size(), std::size(rows));
    for (size_t i = 0; i < std::size(rows); ++i) {
      EXPECT_EQ(h.host.reports[i].context, rows[i].context) << i;
      EXPECT_EQ(h.host.reports[i].function, rows[i].function) << i;
      EXPECT_EQ(h.host.reports[i].command, rows[i].command) << i;
    }
    // lastError holds the most recent report, which comes from event.later.
    EXPECT_EQ(h.engine.state.lastError.substr(0, 11), "event.later");
  }
}

TEST(Errors, WithoutHandlerTheScriptContinues) {
  Harness h;
  h.Load({"event.go()", "nothing()", "out(after)", "event.end()"});
  h.Fire("go");
  // With no error handler, the report does not abandon go, so out(after) still runs.
  EXPECT_EQ(h.Joined(), "after");
}

TEST(Errors, SilentDuringInitialize) {
  Harness h;
  h.Load({"event._initialize()", "nothing()", "out(after)", "event.end()", "event.error()", "out(handled)",
          "event.end()"});
  h.Fire("_initialize");
  // Errors during _initialize are neither reported to the error handler nor stored, although a
  // handler exists.
  EXPECT_EQ(h.Joined(), "after");
  EXPECT_EQ(h.engine.state.lastError, "");
}

TEST(Errors, EndOfCodeBeforeEndOfEvent) {
  Harness h;
  // The code ends before any if.end or event.end, and the test expects exactly one end-of-code
  // error and no other.
  h.Load({"event.go()", "if(0)", "out(x)"});
  h.Fire("go");
  EXPECT_EQ(h.host.errors, std::vector<std::string>{lang::kEndOfCodeMessage});
}

TEST(Builtins, ValueAndChoice) {
  Harness h;
  h.Load({"event.go()", "&a=s(2*3)", "&b=s(name)", "out([?(1.yes.no)])", "out([?(0.yes.no)])",
          "out([?(abc..)])", "event.end()"});
  h.Fire("go");
  EXPECT_EQ(h.Var("a"), "6");
  EXPECT_EQ(h.Var("b"), "name");
  // ?(c.a.b) picks a for a nonzero condition and b for zero; with both choices empty, the first
  // parameter itself is returned.
  EXPECT_EQ(h.Joined(), "yes,no,abc");
}

}  // namespace
