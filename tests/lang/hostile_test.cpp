// Hostile scripts: element indexes past the bound, growth past the memory budget and
// allocations that fail. Each must be reported while the engine goes on with what
// it had stored.
#include <gtest/gtest.h>

#include <cstdlib>
#include <new>

#include "ScriptHarness.h"

using langtest::Harness;

namespace {

// A budget of 4 MiB, set the way an author sets it: through the environment.
class Hostile : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override { setenv(lang::MemoryBudget::kLimitVariable, "4M", 1); }
  void TearDown() override { unsetenv(lang::MemoryBudget::kLimitVariable); }
};

constexpr size_t kLimit = size_t{4} << 20;

// A 16 KiB text in `t` (a statement of the small-buffer test build holds 64 KiB).
constexpr const char* kMakeText =
    "  &t = \"0123456789abcdef\"\n"
    "  &t = &t&t&t&t\n  &t = &t&t&t&t\n  &t = &t&t&t&t\n  &t = &t&t&t&t\n"
    "  &t = &t&t&t&t\n";

struct HostileCase {
  const char* name;
  const char* lines;       // run between storing the earlier values and the last line
  const char* message;     // the first error reported
  bool memoryFull;         // "memoryfull" is raised
};

const HostileCase kCases[] = {
    // name              lines                                               message
    {"far element", "  &a[2000000000] = 1\n", lang::kIndexTooLargeMessage, false},
    {"one past the bound", "  &a[16777216] = 1\n", lang::kIndexTooLargeMessage, false},
    {"insert past the bound", "  var.array.insert(a, 2000000000, x)\n", lang::kIndexTooLargeMessage, false},
    {"set past the bound", "  var.set(var.getindex(a), 2000000000, x)\n", lang::kIndexTooLargeMessage, false},
    // An array grown 1 KiB at a time.
    {"array growth",
     "  &k = \"0123456789abcdef\"\n  &k = &k&k&k&k\n  &k = &k&k&k&k\n  &k = &k&k&k&k\n"
     "  for(&i, 1, 10000)\n    &a[&i] = &k\n  for.next\n",
     lang::kMemoryFullMessage, true},
    // Big texts put into new variables (dynamic names).
    {"new variables", "  for(&i, 0, 1000)\n    &n = v&i\n    &_n = &t\n  for.next\n", lang::kMemoryFullMessage,
     true},
    // Recursion inside a statement that holds 16 KiB at every level.
    {"recursion in a statement", "  &r = deeper(1)\n", lang::kMemoryFullMessage, true},
    // A replacement that would grow 16 KiB into 256 MiB.
    {"replace amplification", "  &r = str.replace(&t, 0, &t)\n", lang::kMemoryFullMessage, true},
    // Word wrap inserting a 16 KiB break text after every byte.
    {"wrap amplification", "  &w = str.replace(&t, 0, \" \")\n  &r = str.wraptext(&w, &t, 1)\n",
     lang::kMemoryFullMessage, true},
};

TEST_P(Hostile, ReportedEngineAliveEarlierValuesIntact) {
  for (const HostileCase& c : kCases) {
    SCOPED_TRACE(c.name);
    Harness h;
    h.engine.state.planned = GetParam();
    ASSERT_EQ(h.engine.memory.limit(), kLimit);
    // "alive" and "seen" exist before the budget fills: a full budget has no room
    // for new variables.
    std::string source = "event.go\n  &keep = intact\n  &a = first\n  &alive = no\n  &seen = no\n" +
                         std::string(kMakeText) + c.lines +
                         "  &alive = yes\nevent.end\n"
                         "event.memoryfull\n  &seen = yes\nevent.end\n"
                         "function.deeper(&n)\n  &x = &t\"-\"deeper(&n+1)\n  return(1)\n";
    ASSERT_TRUE(h.LoadSource(source));
    h.Fire("go");
    ASSERT_FALSE(h.host.errors.empty());
    EXPECT_EQ(h.host.errors[0], c.message);
    EXPECT_EQ(h.Var("keep"), "intact");
    EXPECT_EQ(h.Var("a"), "first");
    EXPECT_EQ(h.Var("t").size(), 16384u);
    EXPECT_EQ(h.Var("alive"), "yes");  // without an error handler the script goes on
    EXPECT_LE(h.engine.memory.used(), kLimit);
    lang::ProcessEventQueue(h.engine);
    EXPECT_EQ(h.Var("seen"), c.memoryFull ? "yes" : "no");
  }
}

INSTANTIATE_TEST_SUITE_P(PlannedAndInPlace, Hostile, ::testing::Bool());

// The array that filled the budget still holds every element it stored; freeing it
// gives its memory back to the budget, and growth goes on from there.
TEST_F(Hostile, FreedMemoryCountsAgain) {
  Harness h;
  ASSERT_TRUE(h.LoadSource(std::string("event.go\n") + kMakeText +
                           "  for(&i, 0, 1000)\n    &a[&i] = &t\n  for.next\n  &n = var.array.count(a)\n"
                           "  var.free(a)\n  for(&i, 0, 100)\n    &b[&i] = &t\n  for.next\nevent.end\n"));
  h.Fire("go");
  const int stored = std::stoi(h.Var("n"));
  EXPECT_GT(stored, 200);
  EXPECT_LT(stored, 256);  // 4 MiB of 16 KiB texts
  EXPECT_EQ(h.engine.variables.at(h.engine.variables.Find("b")).elements.size(), 100u);
  EXPECT_EQ(h.Var("b", 99).size(), 16384u);
  EXPECT_LE(h.engine.memory.used(), kLimit);
}

// An "error" handler runs inside the statement that filled the budget; it still has
// a little room to work in.
TEST_F(Hostile, ErrorHandlerStillRuns) {
  Harness h;
  ASSERT_TRUE(h.LoadSource(std::string("event.go\n") + kMakeText +
                           "  for(&i, 0, 1000)\n    &a[&i] = &t\n  for.next\n  &after = 1\nevent.end\n"
                           "event.error\n  &handled = &t\nevent.end\n"));
  h.Fire("go");
  EXPECT_EQ(h.host.errors, std::vector<std::string>{lang::kMemoryFullMessage});
  EXPECT_EQ(h.Var("handled").size(), 16384u);
  EXPECT_EQ(h.Var("after"), "<none>");  // the error handler ended "go"
}

// A failed allocation that escapes a command is caught at the line's boundary.
TEST(OutOfMemory, FailedAllocationIsReported) {
  Harness h;
  h.engine.commands.Add("explode", [](lang::Engine&) -> lang::Result { throw std::bad_alloc(); });
  ASSERT_TRUE(h.LoadSource("event.go\n  &keep = 1\n  &x = s(explode() f(1))\n  &alive = 1\nevent.end\n"
                           "function.f(&n)\n  &y = explode()\n  return(2)\n"));
  h.Fire("go");
  EXPECT_EQ(h.host.errors, std::vector<std::string>{lang::kMemoryFullMessage});
  EXPECT_EQ(h.Var("keep"), "1");
  EXPECT_EQ(h.Var("x"), "<none>");
  EXPECT_EQ(h.Var("alive"), "1");
  EXPECT_EQ(h.engine.callSite, nullptr);
}

TEST(MemoryBudget, LimitFromTheEnvironment) {
  struct Row {
    const char* text;
    size_t bytes;  // 0: not a size
  };
  const Row rows[] = {
      {"1000", 1000}, {"4K", 4096}, {"3m", size_t{3} << 20}, {"2G", size_t{2} << 30},
      {"", 0},        {"0", 0},     {"-5", 0},               {"12KB", 0},
      {"K", 0},       {"99999999999999999999999", 0},
  };
  for (const Row& row : rows) {
    std::optional<size_t> parsed = lang::MemoryBudget::ParseSize(row.text);
    EXPECT_EQ(parsed.value_or(0), row.bytes) << row.text;
  }
  setenv(lang::MemoryBudget::kLimitVariable, "junk", 1);
  EXPECT_EQ(lang::MemoryBudget::ConfiguredLimit(), lang::MemoryBudget::DefaultLimit());
  unsetenv(lang::MemoryBudget::kLimitVariable);
  EXPECT_GT(lang::MemoryBudget::DefaultLimit(), size_t{0});
}

}  // namespace
