// The system, time, app and keyboard commands as scripts see them.
#include <unistd.h>

#include <sched.h>
#include <sys/stat.h>

#include <filesystem>
#include <regex>

#include "HostFixture.h"
#include "platform/InstanceRegistry.h"
#include "platform/Language.h"
#include "platform/SystemInfo.h"
#include "sys/Calendar.h"

namespace hosttest {
namespace {

class CommandTest : public HostTest {
 protected:
  // The value of one statement run in a handler, as a parameter receives it (a
  // statement that yields nothing gives the empty text there).
  std::string Eval(const std::string& expression) {
    // Runs a one-event script at once; note.r records "r=" plus the value, or a bare "r" when the
    // statement yields nothing.
    Load({"event.go", "note.r(" + expression + ")", "event.end"});
    lang::FireEvent(engine, "go", true, 0, false);
    std::string notes = Notes();
    // Drops the "r=" prefix: "r=36526" gives "36526", while a bare "r" (size 1) gives the empty
    // text.
    return notes.size() >= 2 ? notes.substr(2) : std::string();
  }
};

struct EvalCase {
  const char* expression;
  const char* expected;
};

// Day numbers count from 30 December 1899 as day 0, so 1 January 1900 is day 2 and 1 January 2000
// is day 36526. A missing argument reads as day 0, and a date that does not exist gives the empty
// text.
TEST_F(CommandTest, TimeCalendar) {
  const EvalCase cases[] = {
      {"time.datetonumber(2000, 1, 1)", "36526"},
      {"time.numbertoyear(36526)", "2000"},
      {"time.numbertomonth(36526)", "1"},
      {"time.numbertoday(36526)", "1"},
      {"time.numbertoyear()", "1899"},          // day 0
      {"time.numbertomonth()", "12"},
      {"time.numbertoday()", "30"},
      {"time.datetonumber(1900, 1, 1)", "2"},
      {"time.numbertoday(-1)", "29"},           // before day 0
      {"time.datetonumber(2001, 2, 29)", ""},  // no such date
      {"time.datetonumber(2000, 13, 1)", ""},
  };
  for (const EvalCase& c : cases) EXPECT_EQ(Eval(c.expression), c.expected) << c.expression;
  // Days of the week run from 1 on Sunday to 7 on Saturday: day 36527, 2 January 2000, is a
  // Sunday.
  EXPECT_EQ(sys::DayOfWeek(36526), 7);  // 1 January 2000 was a Saturday
  EXPECT_EQ(sys::DayOfWeek(36527), 1);
}

TEST_F(CommandTest, TimeClocks) {
  Eval("time.tick.reset()");
  int tick = std::stoi(Eval("time.tick.get()"));
  EXPECT_GE(tick, 0);
  EXPECT_LT(tick, 200000);  // well under a second
  // AdvanceClock moves the fixture's clock, so the chronometer's readings are checked against the
  // steps taken here.
  AdvanceClock(0);
  Eval("time.chrono.start()");
  AdvanceClock(40);
  int first = std::stoi(Eval("time.chrono.stop()"));
  AdvanceClock(10);
  // A second stop() still measures from the same start(), so it has grown by at least the further
  // 10.
  int second = std::stoi(Eval("time.chrono.stop()"));
  EXPECT_GE(first, 40);
  EXPECT_GE(second, first + 10);
  // An unknown word under "tick" yields nothing.
  EXPECT_EQ(Eval("time.tick.nosuch()"), "");
}

TEST_F(CommandTest, SystemFacts) {
  EXPECT_EQ(Eval("system.razivoriz.version()"), "301");
  EXPECT_EQ(Eval("system.getusername()"), platform::UserName());
  char name[256] = {};
  ::gethostname(name, sizeof name - 1);
  // The computer name is the host name cut to 15 characters.
  EXPECT_EQ(Eval("system.getcomputername()"), std::string(name).substr(0, 15));
  EXPECT_EQ(Eval("system.plateform()"), "2");
  EXPECT_EQ(Eval("system.os()"), "unknown");
  // The error text carries a CRLF ending, and a code with no known text gives the empty text.
  EXPECT_EQ(Eval("system.winapi.errormsg(2)"), "No such file or directory\r\n");
  EXPECT_EQ(Eval("system.winapi.errormsg(99999)"), "");
  EXPECT_EQ(Eval("system.loadlibrary(\"libnosuch-razivoriz.so\")"), "0");
  EXPECT_EQ(Eval("system.loadlibrary(\"libm.so.6\")"), "1");
  // Three whole numbers joined by "^^".
  EXPECT_TRUE(std::regex_match(Eval("system.getmemoryinfo()"), std::regex("[0-9]+\\^\\^[0-9]+\\^\\^[0-9]+")));
  std::string first = Eval("system.createuniqueid()");
  EXPECT_TRUE(std::regex_match(first, std::regex("[0-9]{2}[A-Z]{4}[0-9]{4}[A-Z]{4}[0-9]{2}"))) << first;
  EXPECT_NE(Eval("system.createuniqueid()"), first);
  // The stored version keeps only its first 19 characters, as app.version() then shows.
  Eval("system._objectversion(\"12345678901234567890123\")");
  EXPECT_EQ(Eval("app.version()"), "1234567890123456789");
  EXPECT_EQ(Eval("system._debugmode(1)"), "");
}

TEST_F(CommandTest, ExecuteAndPriority) {
  const EvalCase cases[] = {
      {"system.execute(\"/bin/true\")", "42"},
      {"system.execute(\"true\", \"a b\")", "42"},          // a name found on PATH
      {"system.execute(\"/nowhere/program\")", "2"},
      {"system.execute(\"nosuch-program-razivoriz\")", "2"},
      {"system.execute(\"/bin/true\", \"\", \"/nowhere/\")", "3"},
      {"system.execute()", "2"},
  };
  for (const EvalCase& c : cases) EXPECT_EQ(Eval(c.expression), c.expected) << c.expression;
  Eval("system.priority(\"low\")");
  // sched_getscheduler(0) reads the policy of this very process, which "low" sets to SCHED_IDLE.
  EXPECT_EQ(::sched_getscheduler(0), SCHED_IDLE);
  Eval("system.priority(\"LOW\")");  // words are compared exactly: no change
  EXPECT_EQ(::sched_getscheduler(0), SCHED_IDLE);
  Eval("system.priority(\"normal\")");
  EXPECT_EQ(::sched_getscheduler(0), SCHED_OTHER);
}

TEST_F(CommandTest, MemoryFiguresFromMeminfo) {
  platform::MemoryStatus status;
  ASSERT_TRUE(platform::ParseMemoryInfo("MemTotal:       1000 kB\nMemFree: 100 kB\nMemAvailable:    250 kB\n", status));
  EXPECT_EQ(status.totalKiB, 1000u);
  EXPECT_EQ(status.availableKiB, 250u);
  // The load is the share not available: 100 - 250 * 100 / 1000 = 75. Without a MemTotal line the
  // parse fails.
  EXPECT_EQ(status.loadPercent, 75);
  EXPECT_FALSE(platform::ParseMemoryInfo("MemFree: 100 kB\n", status));
}

TEST_F(CommandTest, LanguageNames) {
  EXPECT_EQ(platform::LanguageNameOfId(10), "SPANISH");
  EXPECT_EQ(platform::LanguageNameOfId(23), "unknown");
  EXPECT_EQ(platform::LanguageNameOfId(platform::PrimaryLanguageOfLocale("es_ES.UTF-8")), "SPANISH");
  // The Serbian Latin locale maps to CROATIAN, and the C locale maps to ENGLISH.
  EXPECT_EQ(platform::LanguageNameOfId(platform::PrimaryLanguageOfLocale("sr_RS@latin")), "CROATIAN");
  EXPECT_EQ(platform::LanguageNameOfId(platform::PrimaryLanguageOfLocale("rm_CH")), "unknown");  // id 23
  EXPECT_EQ(platform::LanguageNameOfId(platform::PrimaryLanguageOfLocale("C.UTF-8")), "ENGLISH");
  ::setenv("LC_ALL", "fr_CA.UTF-8", 1);
  // LC_ALL set here decides system.language().
  EXPECT_EQ(Eval("system.language()"), "FRENCH");
  ::unsetenv("LC_ALL");
}

// With no display, messages print to stdout and "#" splits a message into lines. Answers come in
// order from RAZIVORIZ_DIALOG_ANSWERS; when it is unset or used up, each dialog returns its
// default, 7 for the second button of type 3.
TEST_F(CommandTest, MessageBoxesPrintAndAnswerWithoutADisplay) {
  testing::internal::CaptureStdout();
  EXPECT_EQ(Eval("system.message(\"one#two\")"), "");
  EXPECT_EQ(Eval("system.dialog(\"Caption\", \"Save?\", 3, 2, 2)"), "7");  // Yes/No, second button default
  ::setenv("RAZIVORIZ_DIALOG_ANSWERS", "6,4", 1);
  EXPECT_EQ(Eval("system.dialog(\"Caption\", \"Again?\", 3)"), "6");
  EXPECT_EQ(Eval("system.dialog(\"Caption\", \"Retry?\", 2)"), "4");
  EXPECT_EQ(Eval("system.dialog(\"Caption\", \"Plain\", 1)"), "1");  // answers used up: default
  ::unsetenv("RAZIVORIZ_DIALOG_ANSWERS");
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "one\ntwo\nSave?\nAgain?\nRetry?\nPlain\n");
}

TEST_F(CommandTest, AppPackageFactsAndParameters) {
  host::HostState& state = host::State(engine);
  state.arguments = {"razivoriz", "/p/demo.qel", "first", "second"};
  state.packagePathCopy = "/p/demo.qel";
  state.packageBaseName = "demo";
  state.familyId = "FAM";
  // Parameters count from the first argument after the package path, and 1 is the default. Index 0
  // and any index past the end give the empty text.
  EXPECT_EQ(Eval("app.getparam()"), "first");
  EXPECT_EQ(Eval("app.getparam(2)"), "second");
  EXPECT_EQ(Eval("app.getparam(3)"), "");
  EXPECT_EQ(Eval("app.getparam(0)"), "");
  EXPECT_EQ(Eval("app.getparam(13)"), "");
  EXPECT_EQ(Eval("app.filename()"), "/p/demo.qel");
  EXPECT_EQ(Eval("app.name()"), "demo");
  EXPECT_EQ(Eval("app.familyid()"), "FAM");
  EXPECT_EQ(Eval("app.title(\"My app\")"), "");
  EXPECT_EQ(Eval("app.title()"), "My app");
}

TEST_F(CommandTest, AppCountsInstancesOfThePackageByDefault) {
  // XDG_RUNTIME_DIR points at a private folder, so the registrations made here are the only ones
  // counted.
  std::string runtime = testing::TempDir() + "runtime-" + std::to_string(::getpid());
  ::mkdir(runtime.c_str(), 0700);
  ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
  host::State(engine).packageId = "11ABCD2222EFGH33";
  platform::InstanceRegistry registry;
  auto package = registry.Register("sem_dedozeved11ABCD2222EFGH33");
  auto engineOne = registry.Register("sem_dedozeved");
  auto engineTwo = registry.Register("sem_dedozeved");
  // With no argument, only names made of "sem_dedozeved" followed by the package id are counted.
  // The bare name counts engines instead, two here.
  EXPECT_EQ(Eval("app.countinstances()"), "1");
  EXPECT_EQ(Eval("app.countinstances(\"OTHER\")"), "0");
  EXPECT_EQ(Eval("system.razivoriz.countinstances()"), "2");
  package.reset();
  engineOne.reset();
  engineTwo.reset();
  // Dropping a registration handle removes it from the count.
  EXPECT_EQ(Eval("system.razivoriz.countinstances()"), "0");
  std::filesystem::remove_all(runtime);
  ::unsetenv("XDG_RUNTIME_DIR");
}

TEST_F(CommandTest, AppIconReportsAMissingFile) {
  // The missing icon file sets the error text but does not stop the script, which still reaches
  // note.after.
  Load({"event.go", "app.icon(\"/nowhere/icon.ico\")", "note.after()", "event.end"});
  lang::FireEvent(engine, "go", true, 0, false);
  EXPECT_EQ(Notes(), "after");
  EXPECT_NE(engine.state.lastError.find("/nowhere/icon.ico cannot be found."), std::string::npos);
}

}  // namespace
}  // namespace hosttest
