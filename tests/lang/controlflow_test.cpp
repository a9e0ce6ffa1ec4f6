// if/else/end, while, for, user functions and the call stack.
#include <gtest/gtest.h>

#include "ScriptHarness.h"

using langtest::Harness;

namespace {

TEST(If, NestedThreeLevelsAllCombinations) {
  // Bits 4, 2 and 1 of mask set a, b and c, covering all eight combinations. When a is 0, the
  // expected output is only "!a,", so every nested if and else inside the false branch must be
  // skipped.
  for (int mask = 0; mask < 8; ++mask) {
    Harness h;
    lang::WriteVariable(h.engine, "a", mask & 4 ? "1" : "0");
    lang::WriteVariable(h.engine, "b", mask & 2 ? "1" : "0");
    lang::WriteVariable(h.engine, "c", mask & 1 ? "1" : "0");
    h.Load({"event.go()",
            "if([~[&a]])", "out(a)",
            "  if([~[&b]])", "out(b)",
            "    if([~[&c]])", "out(c)", "if.else()", "out(!c)", "if.end()",
            "  if.else()", "out(!b)",
            "    if([~[&c]])", "out(c)", "if.else()", "out(!c)", "if.end()",
            "  if.end()",
            "if.else()", "out(!a)", "if.end()",
            "out(end)", "event.end()"});
    h.Fire("go");
    std::string expected;
    if (mask & 4) {
      expected = "a,";
      expected += mask & 2 ? "b," : "!b,";
      expected += mask & 1 ? "c," : "!c,";
    } else {
      expected = "!a,";
    }
    EXPECT_EQ(h.Joined(), expected + "end") << mask;
  }
}

// An empty condition runs its body. if(0) has no else, so it jumps straight to its if.end.
TEST(If, EmptyConditionIsTrueAndFalseWithoutElseSkips) {
  Harness h;
  h.Load({"event.go()", "if()", "out(empty)", "if.end()", "if(0)", "out(no)", "if.end()", "out(end)",
          "event.end()"});
  h.Fire("go");
  EXPECT_EQ(h.Joined(), "empty,end");
}

// The first loop tests before incrementing, so it prints 1, 2 and 3 and stops at i = 3. The second
// loop counts from 4 and leaves through while.exit at i = 8. An empty while condition, unlike
// if(), never runs its body.
TEST(While, LoopsExitsAndEmptyCondition) {
  Harness h;
  h.Load({"event.go()", "&i=s(0)", "while([~[&i]@23])", "&i=s([&i]+1)", "out([&i])", "while.end()",
          "while([~[&i]@210])", "&i=s([&i]+1)", "if([~[&i]@48])", "while.exit()", "if.end()", "while.end()",
          "out([&i])", "while()", "out(never)", "while.end()", "out(end)", "event.end()"});
  h.Fire("go");
  EXPECT_EQ(h.Joined(), "1,2,3,8,end");
  EXPECT_TRUE(h.engine.whileStack.empty());
  EXPECT_TRUE(h.host.errors.empty());
}

TEST(While, EndWithoutWhileIsReported) {
  Harness h;
  h.Load({"event.go()", "while.end()", "event.end()"});
  h.Fire("go");
  EXPECT_EQ(h.host.errors, std::vector<std::string>{"Error while/end"});
}

// The upper bound is exclusive: for(i.0.3) gives 0, 1, 2, and the step -2 from 5 gives 5, 3, 1.
// Equal bounds run nothing. for.exit at b = 2 leaves only the inner loop, so each a prints b = 0
// and 1. "end2" shows that i keeps its last value.
TEST(For, RangesStepsAndExit) {
  Harness h;
  h.Load({"event.go()",
          "for(i.0.3)", "out([&i])", "for.next()",
          "for(j.5.0.-2)", "out([&j])", "for.next()",
          "for(k.1.1)", "out(never)", "for.next()",
          "for(a.0.3)", "for(b.0.5)", "if([~[&b]@42])", "for.exit()", "if.end()", "out([&a][&b])", "for.next()",
          "for.next()",
          "out(end[&i])", "event.end()"});
  h.Fire("go");
  EXPECT_EQ(h.Joined(), "0,1,2,5,3,1,00,01,10,11,20,21,end2");
  EXPECT_TRUE(h.engine.forStack.empty());
  EXPECT_TRUE(h.host.errors.empty());
}

TEST(For, NextWithoutForIsReported) {
  Harness h;
  h.Load({"event.go()", "for.next()", "event.end()"});
  h.Fire("go");
  EXPECT_EQ(h.host.errors, std::vector<std::string>{"Error for/next"});
}

// f(2) sets last to 2 and returns 20, so x is 21. The later f(5) sets last to 5.
TEST(Functions, ReturnValueSplicedIntoCallingStatement) {
  Harness h;
  h.Load({"event.go()", "&x=s([f(2)]+1)", "f(5)", "out([&x])", "out([&last])", "event.end()",
          "function.f(n)", "&last=s([&n])", "return([&n]*10)"});
  h.Fire("go");
  EXPECT_EQ(h.Joined(), "21,5");  // a whole-statement call discards its value
  EXPECT_EQ(h.engine.callDepth, -1);
  EXPECT_EQ(h.engine.state.currentFunction, "");
}

TEST(Functions, RecursionOverwritesParameters) {
  Harness h;
  // fact(n): n is global, so after the inner call returns it holds the inner value.
  h.Load({"event.go()", "out([fact(4)])", "event.end()",
          "function.fact(n)",
          "if([~[&n]@51])", "return(1)", "if.end()",
          "&r=s([fact([&n]-1)])",
          "return([&r]*[&n])"});
  h.Fire("go");
  EXPECT_EQ(h.Joined(), "1");  // every level multiplies by the overwritten n = 1
}

// Calls from segments nest past the depth at which calling statements stop waiting
// for the body and are evaluated again from their text instead.
TEST(Functions, DeepCallsFromSegments) {
  // Each of deep(40) down to deep(1) adds one x and one to d. deep(0) returns bottom.
  Harness h;
  h.Load({"event.go()", "&d=s(0)", "out(<[deep(40)]>)", "out([&d])", "event.end()",
          "function.deep(n)",
          "if([~[&n]@50])", "return(bottom)", "if.end()",
          "&d=s([&d]+1)",
          "return([deep([&n]-1)]x)"});
  h.Fire("go");
  EXPECT_EQ(h.Joined(), "[bottom" + std::string(40, 'x') + "],40");
  EXPECT_EQ(h.engine.callDepth, -1);
  EXPECT_EQ(h.engine.state.currentFunction, "");
}

// A body that ends the handler instead of returning leaves the calling statement undone.
TEST(Functions, HandlerEndedInsideACall) {
  Harness h;
  // event.end in the body ends the handler, so "after" is never output. callDepth stays at 0
  // instead of going back to -1.
  h.Load({"event.go()", "out(a[f()]b)", "out(after)", "event.end()", "function.f()", "out(in f)", "event.end()"});
  h.Fire("go");
  EXPECT_EQ(h.Joined(), "in f");
  EXPECT_EQ(h.engine.state.currentLine, -1);
  EXPECT_EQ(h.engine.callDepth, 0);
}

TEST(Functions, FunctionEndAndErrors) {
  Harness h;
  // g ends through function.end, so it returns an empty value and v is "xx". undeclared() and
  // return() outside a function each report one error, and the handler goes on to "end".
  h.Load({"event.go()", "&v=s(x[g()]x)", "out([&v])", "undeclared()", "return()", "out(end)", "event.end()",
          "function.g()", "function.end()", "function.h()"});
  h.Fire("go");
  EXPECT_EQ(h.Joined(), "xx,end");
  EXPECT_EQ(h.host.errors, (std::vector<std::string>{"Syntax Error or Unknown keyword or function",
                                                     "Misplaced Function.End"}));
  h.host.errors.clear();
  // Index 9 is "function.h()" when lines are counted from 0.
  h.engine.state.currentLine = 9;  // a declaration reached in sequence
  lang::RunHandler(h.engine);
  EXPECT_EQ(h.host.errors, std::vector<std::string>{"Unknown or incomplete command : "});
}

TEST(Functions, CalledFromTheHost) {
  Harness h;
  // Host arguments fill the parameters in order, so a is "1" and b is "2". The call returns 1 when
  // the function exists and 0 otherwise.
  h.Load({"event.go()", "event.end()", "function.cb(a.b)", "out([&a]-[&b])", "return(ok)"});
  std::array<std::string, 13> args{"1", "2"};
  EXPECT_EQ(lang::CallFunctionFromHost(h.engine, "cb", args), 1);
  EXPECT_EQ(lang::CallFunctionFromHost(h.engine, "none", args), 0);
  EXPECT_EQ(h.Joined(), "1-2");
  EXPECT_EQ(h.engine.state.currentLine, -1);
  EXPECT_EQ(h.engine.callDepth, -1);
}

TEST(Functions, DepthLimitQueuesMemoryFull) {
  Harness h;
  // deep() calls itself without end until the depth limit is reached. The limit queues a
  // memoryfull event but does not terminate the engine.
  h.Load({"event.go()", "deep()", "event.end()", "event.memoryfull()", "out(full)", "event.end()",
          "function.deep()", "deep()", "return()"});
  h.Fire("go");
  EXPECT_EQ(h.engine.queue.size(), 1u);
  EXPECT_EQ(h.engine.queue[0].name, "memoryfull");
  EXPECT_FALSE(h.engine.state.terminating);
}

}  // namespace
