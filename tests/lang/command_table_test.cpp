// The command table: extension rows one library adds to another's command, per
// engine, tried after the command's own rows and before the user-function fallback,
// both when a statement is dispatched and when a line plan resolves it in advance.
#include <gtest/gtest.h>

#include "lang/ScriptHarness.h"

namespace {

using langtest::Harness;

constexpr lang::SubCommand kExtraStr[] = {
    {"upper", [](lang::Engine&) -> lang::Result { return "extension upper"; }},  // str's own row wins
    {"shout", [](lang::Engine& e) -> lang::Result { return e.record.param(1) + "!"; }},
};

TEST(CommandTable, ExtensionRowsComeAfterOwnRowsAndBeforeTheFallback) {
  Harness h;
  h.engine.commands.Extend("str", kExtraStr);
  h.Load({"event.go()", "for(i.0.3)", "out([str.upper(ab)])", "out([str.shout(hi)])", "out([str.nosuch(x)])",
          "for.next()", "event.end()", "function.str:nosuch(x)", "return(fallback [&x])"});
  h.Fire("go", true);
  // Three rounds: the first runs in place, later ones through the line's plan.
  EXPECT_EQ(h.Joined(), "AB,hi!,fallback x,AB,hi!,fallback x,AB,hi!,fallback x");
  EXPECT_TRUE(h.host.errors.empty());
}

TEST(CommandTable, ExtensionsBelongToOneEngineAndMayComeBeforeTheKeyword) {
  lang::Engine first, second;
  first.commands.Extend("later", kExtraStr);
  EXPECT_EQ(first.commands.Extensions("later").size(), 2u);
  EXPECT_TRUE(second.commands.Extensions("later").empty());
  // A repeated word is ignored: the first library to add it keeps it.
  constexpr lang::SubCommand again[] = {{"shout", nullptr}};
  first.commands.Extend("later", again);
  ASSERT_EQ(first.commands.Extensions("later").size(), 2u);
  EXPECT_NE(first.commands.Extensions("later")[1].handler, nullptr);
  // Registering the keyword afterwards keeps the extensions.
  first.commands.Add("later", [](lang::Engine&) -> lang::Result { return "own"; });
  EXPECT_EQ(first.commands.Extensions("later").size(), 2u);
}

}  // namespace
