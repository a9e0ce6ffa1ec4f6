// Window references read the same way by every command that takes one: "main" is
// window 0, anything else an integer expression naming a slot that holds a form.
// The reference comes from a variable so that its text reaches the command as
// written (blanks and operators included).
#include "HostFixture.h"

namespace hosttest {
namespace {

class WindowReferenceTest : public HostTest {
 protected:
  WindowReferenceTest() {
    for (int index : {0, 1, 2}) {
      MakeWindow(index, 10 * index, 10, 40, 30);
      host::Windows(engine).at(index).lastKeyCode = 40 + index;
      host::Windows(engine).at(index).animation.sensibility = 10 + index;
    }
  }

  // The notes of one statement run with &w holding the reference; an error report
  // adds "error" before the statement's own note.
  std::string With(const std::string& reference, const std::string& statement) {
    engine.variables.SetElement(engine.variables.FindOrCreate("w"), 0, reference);
    engine.state.lastError.clear();
    Run({"note.r(" + statement + ")"}, {"event.error", "note.error()", "event.end"});
    return Notes();
  }
};

TEST_F(WindowReferenceTest, EveryCommandResolvesTheSameWay) {
  struct Case {
    const char* reference;
    int index;  // the window it names, -1 for none
  };
  const Case cases[] = {
      {"0", 0},       // window 0 by number
      {"main", 0},    // window 0 by name
      {" 1", 1},      // blanks are skipped
      {"2 ", 2},
      {"1+1", 2},     // an expression
      {"4/2", 2},
      {"x", -1},      // not a number
      {"-1", -1},     // below the table
      {"255", -1},    // past the last slot
      {"3", -1},      // a free slot
      {"", -1},       // nothing
      {"Main", -1},   // words are compared exactly
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("reference \"") + c.reference + "\"");
    const bool valid = c.index >= 0;
    const std::string invalid = "The window index is invalid.";
    EXPECT_EQ(With(c.reference, "window.exists(&w)"), valid ? "r=1" : "r=0");
    EXPECT_EQ(With(c.reference, "keyboard.&w.code()"), valid ? "r=" + std::to_string(40 + c.index) : "error,r");
    EXPECT_EQ(engine.state.lastError.find(invalid) != std::string::npos, !valid) << engine.state.lastError;
    EXPECT_EQ(With(c.reference, "anim.&w.sensibility()"), valid ? "r=" + std::to_string(10 + c.index) : "error,r");
    EXPECT_EQ(engine.state.lastError.find(invalid) != std::string::npos, !valid) << engine.state.lastError;
  }
}

}  // namespace
}  // namespace hosttest
