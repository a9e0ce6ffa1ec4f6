// The engine as a process: the early exits with their messages and exit statuses,
// a package run from start-up to app.close, the working folder removed or kept at
// exit, its private temporary root, and what a killed engine leaves behind.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>

#include "lang/Compiler.h"
#include "lang/Random.h"
#include "lang/Script.h"
#include "package/Package.h"

namespace {

namespace fs = std::filesystem;

struct Outcome {
  int status = -1;
  std::string output;
};

class EngineProcessTest : public ::testing::Test {
 protected:
  EngineProcessTest() {
    folder = fs::temp_directory_path() / ("engine-process-" + std::to_string(::getpid()));
    fs::create_directories(folder / "tmp");
    fs::create_directories(folder / "runtime");
    fs::permissions(folder / "runtime", fs::perms::owner_all, fs::perm_options::replace);
    environment = "TMPDIR=" + (folder / "tmp").string() + " XDG_RUNTIME_DIR=" + (folder / "runtime").string();
  }
  ~EngineProcessTest() override { fs::remove_all(folder); }

  // The engine's command line without a display, in `environment`.
  std::string Command(const std::vector<std::string>& args) {
    std::string command = "env " + environment + " QT_QPA_PLATFORM=" + platform + " " RAZIVORIZ_PATH;
    for (const std::string& arg : args) command += " '" + arg + "'";
    return command;
  }

  // Runs the engine, with its own temporary and runtime folders unless the test
  // changed `environment`.
  Outcome Run(const std::vector<std::string>& args) {
    std::string command = Command(args);
    command += " 2>/dev/null";
    Outcome outcome;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) return outcome;
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) outcome.output.append(buffer, n);
    int status = ::pclose(pipe);
    outcome.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return outcome;
  }

  // Writes a compiled script file (as the compiler gives it: no final line break).
  static void WriteCompiled(const fs::path& file, const std::string& source) {
    lang::CompiledScript compiled;
    std::vector<lang::CompileDiagnostic> diagnostics;
    EXPECT_TRUE(lang::CompileSourceText(source, compiled, diagnostics));
    std::string bytes = compiled.text;
    lang::ComplementBytes(bytes);
    std::ofstream(file, std::ios::binary) << bytes;
  }

  // Builds a package holding a compiled script and the given libraries.
  std::string Package(const std::string& name, const std::string& source, const std::string& family = "FAMILY",
                      const std::vector<std::pair<std::string, std::string>>& libraries = {}) {
    fs::path stage = folder / ("stage-" + name);
    fs::create_directories(stage);
    WriteCompiled(stage / "identity.tesk", source);
    for (const auto& [file, librarySource] : libraries) WriteCompiled(stage / file, librarySource);
    package::PackageState state;
    lang::Random random;
    random.Seed(std::hash<std::string>{}(name));  // each package its own identifier
    state.current.packageId = package::MakeUniqueId(random);
    std::string output = (folder / (name + ".qel")).string();
    EXPECT_EQ(package::BuildPackage(state, stage.string(), output, "", false, family), package::kBuildDone);
    return output;
  }

  int WorkingFolders() {
    fs::path root = folder / "runtime" / "dedozeved";
    if (!fs::exists(root)) return 0;
    int count = 0;
    for (const auto& entry : fs::directory_iterator(root)) count += entry.is_directory() ? 1 : 0;
    return count;
  }

  fs::path folder;
  std::string environment;  // variables for the engine, as env takes them
  std::string platform = "offscreen";
};

// Every failure to start shows its message and ends with its own exit status.
TEST_F(EngineProcessTest, EarlyExitsShowTheirMessages) {
  const std::string broken = (folder / "broken.qel").string();
  std::ofstream(broken) << "Z not a package";
  const struct {
    std::vector<std::string> args;
    std::string output;
    int status;
  } cases[] = {
      {{"/nowhere/app.qel"}, "Cannot find /nowhere/app.qel\n\nRazIvoriz version 301\n", 3},
      {{"/nowhere/readme.txt"}, "Cannot read this file : /nowhere/readme.txt\n", 2},
      // Without an argument the engine runs the package named after itself.
      {{""}, "Cannot find " RAZIVORIZ_PATH ".qel\n\nRazIvoriz version 301\n", 3},
      // An unreadable header: one retry (in the same process, so the caller gets
      // its status), then the message.
      {{broken}, "Cannot open this package : " + broken + "\n", 4},
      {{broken, "/norestart"}, "Cannot open this package : " + broken + "\n", 4},
  };
  for (const auto& c : cases) {
    Outcome outcome = Run(c.args);
    EXPECT_EQ(outcome.output, c.output) << c.args[0];
    EXPECT_EQ(outcome.status, c.status) << c.args[0];
  }
  EXPECT_EQ(WorkingFolders(), 0);
  Outcome help = Run({"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_EQ(help.output.substr(0, 42), "usage: razivoriz PACKAGE.qel [/norestart]\n");
}

// With no display at all the engine runs without one and says why, instead of the
// toolkit aborting the process.
TEST_F(EngineProcessTest, WithoutAnyDisplayTheEngineRunsOffscreen) {
  environment = "-u DISPLAY -u WAYLAND_DISPLAY " + environment;
  platform = "";
  Outcome outcome = Run({"/nowhere/app.qel"});
  EXPECT_EQ(outcome.output, "Cannot find /nowhere/app.qel\n\nRazIvoriz version 301\n");
  EXPECT_EQ(outcome.status, 3);
}

// Without a private runtime folder the engine makes its own root in TMPDIR; a name
// taken there by a link does not stop it, and with nowhere safe it says so.
TEST_F(EngineProcessTest, TemporaryRootOnlyTheUserOwns) {
  const std::string path = Package("root", "event.load\nsystem.message(\"ran\")\napp.close()\nevent.end\n");
  const fs::path tmp = folder / "tmp";
  const fs::path target = folder / "target";
  fs::create_directories(target);
  fs::create_directory_symlink(target, tmp / ("dedozeved-" + std::to_string(::geteuid())));
  environment = "-u XDG_RUNTIME_DIR TMPDIR=" + tmp.string();
  Outcome outcome = Run({path});
  EXPECT_EQ(outcome.status, 0);
  EXPECT_EQ(outcome.output, "ran\n");
  EXPECT_TRUE(fs::is_empty(target));
  int fresh = 0;
  for (const auto& entry : fs::directory_iterator(tmp))
    fresh += entry.path().filename().string().rfind("dedozeved-" + std::to_string(::geteuid()) + "-", 0) == 0;
  EXPECT_EQ(fresh, 1);

  environment = "-u XDG_RUNTIME_DIR TMPDIR=" + (folder / "missing" / "deeper").string();
  outcome = Run({path});
  EXPECT_EQ(outcome.status, 5);
  EXPECT_EQ(outcome.output,
            "No private temporary folder for the package: set XDG_RUNTIME_DIR or TMPDIR to a folder of your "
            "own.\n");
}

// An engine killed by a signal leaves its working folder and its registrations;
// the next engine to start removes both, and leaves a folder a script kept.
TEST_F(EngineProcessTest, NextEngineRemovesWhatAKilledOneLeft) {
  const std::string waiting = Package("waiting", "event.load\nsystem.message(\"up\")\nevent.end\n", "WAITERS");
  FILE* pipe = ::popen(("exec " + Command({waiting})).c_str(), "r");
  ASSERT_TRUE(pipe);
  char line[16] = {};
  ASSERT_TRUE(std::fgets(line, sizeof line, pipe));  // "up": its folder is made
  ASSERT_EQ(WorkingFolders(), 1);
  // popen's shell was replaced by the engine: its pid is the reader's child.
  std::string pid;
  for (const auto& entry : fs::directory_iterator("/proc")) {
    std::ifstream stat(entry.path() / "stat");
    std::string self, name, state, parent;
    if (stat >> self >> name >> state >> parent && parent == std::to_string(::getpid()) &&
        name.find("razivoriz") != std::string::npos)
      pid = self;
  }
  ASSERT_FALSE(pid.empty());
  ::kill(std::stoi(pid), SIGKILL);
  ::pclose(pipe);
  fs::path killed;
  for (const auto& entry : fs::directory_iterator(folder / "runtime" / "dedozeved"))
    if (entry.is_directory()) killed = entry.path();
  ASSERT_TRUE(fs::exists(killed / "identity.tesk"));
  EXPECT_FALSE(fs::is_empty(folder / "runtime" / "razivoriz-instances"));

  EXPECT_EQ(Run({Package("keep", "event.load\napp.close(1)\nevent.end\n", "OTHERS")}).status, 0);
  EXPECT_FALSE(fs::exists(killed));
  EXPECT_EQ(WorkingFolders(), 1);  // the kept one
  EXPECT_EQ(Run({Package("plain", "event.load\napp.close()\nevent.end\n", "OTHERS")}).status, 0);
  EXPECT_EQ(WorkingFolders(), 1);  // a kept folder is no engine's: it stays
  EXPECT_TRUE(fs::is_empty(folder / "runtime" / "razivoriz-instances"));
}

TEST_F(EngineProcessTest, RunsAPackageAndRemovesItsWorkingFolder) {
  std::string path = Package("run", "event._initialize\nsystem.message(\"init\")\nevent.end\n"
                                    "event.load\nsystem.message(app.name())\nsystem.message(app.getparam(2))\n"
                                    "app.close()\nevent.end\n");
  Outcome outcome = Run({path, "first", "second"});
  EXPECT_EQ(outcome.status, 0);
  EXPECT_EQ(outcome.output, "init\nrun\nsecond\n");
  EXPECT_EQ(WorkingFolders(), 0);
}

// The two libraries are appended to the main script, each starting on a line of
// its own.
TEST_F(EngineProcessTest, LibrariesAreMergedIntoTheScript) {
  std::string path = Package("libs", "event.load\nsystem.message(twice(21))\nsystem.message(half(8))\napp.close()\nevent.end",
                             "FAMILY",
                             {{"_identity.lib", "function.twice(&n)\nreturn(&n*2)"},
                              {"_identity2.lib", "function.half(&n)\nreturn(&n/2)"}});
  EXPECT_EQ(Run({path}).output, "42\n4\n");
}

// Every engine counts once, also one running a package without a family.
TEST_F(EngineProcessTest, EngineCountsItselfOnce) {
  const std::string script =
      "event.load\nsystem.message(system.razivoriz.countinstances())\nsystem.message(app.countinstances())\n"
      "system.message(app.countinstances(app.familyid()))\napp.close()\nevent.end\n";
  EXPECT_EQ(Run({Package("family", script)}).output, "1\n1\n1\n");
  EXPECT_EQ(Run({Package("nofamily", script, "")}).output, "1\n1\n1\n");
}

TEST_F(EngineProcessTest, CloseWithKeepLeavesTheWorkingFolder) {
  std::string path = Package("keep", "event.load\napp.close(1)\nevent.end\n");
  EXPECT_EQ(Run({path}).status, 0);
  ASSERT_EQ(WorkingFolders(), 1);
  for (const auto& entry : fs::directory_iterator(folder / "runtime" / "dedozeved")) {
    if (!entry.is_directory()) continue;
    EXPECT_EQ(entry.status().permissions() & fs::perms::all, fs::perms::owner_all);  // private to the user
    EXPECT_TRUE(fs::exists(entry.path() / "identity.tesk"));
  }
}

// Under a window manager that frames windows: a framed window that restores its
// saved place at every start and saves it again keeps exactly the same rectangle
// (frame included), start after start. Runs on the virtual display with openbox;
// skipped without them.
class DisplayFrameTest : public EngineProcessTest {
 protected:
  void SetUp() override {
    const char* display = std::getenv("DISPLAY");
    const char* wanted = std::getenv("RAZ_TEST_PLATFORM");
    if (!wanted || std::string(wanted) != "xcb" || !display || !*display)
      GTEST_SKIP() << "needs a display (xvfb-run)";
    if (std::system("command -v openbox > /dev/null 2>&1") != 0) GTEST_SKIP() << "needs openbox";
    manager = ::fork();
    if (manager == 0) {
      ::execlp("openbox", "openbox", static_cast<char*>(nullptr));
      ::_exit(127);
    }
    // Until it manages the screen (it announces itself on the root window): a window
    // made before would be placed by a manager that is still starting.
    bool managing = false;
    for (int tries = 0; tries < 100 && !managing; ++tries) {
      ::usleep(100 * 1000);
      managing = std::system("xprop -root _NET_SUPPORTING_WM_CHECK 2> /dev/null | grep -q 'window id'") == 0;
    }
    if (!managing) GTEST_SKIP() << "openbox did not start managing the screen (is xprop there?)";
    ::usleep(300 * 1000);
    platform = "xcb";
    environment += " RAZIVORIZ_REGISTRY_DIR=" + (folder / "registry").string();
  }
  void TearDown() override {
    if (manager > 0) {
      ::kill(manager, SIGTERM);
      ::waitpid(manager, nullptr, 0);
    }
  }
  pid_t manager = -1;
};

TEST_F(DisplayFrameTest, SavedPositionOfAFramedWindowRoundTrips) {
  const std::string report = (folder / "report.txt").string();
  const std::string path = Package(
      "framed",
      "event.load\n&w = window.create(1, \"framed\")\nwindow.&w.borderstyle(3)\n"
      "&found = window.&w.pos.load(\"framed\")\nif(&found == 0)\nwindow.&w.pos.now(100, 80, 480, 400)\nif.end\n"
      "doevent.report(500)\nevent.end\n"
      // The report waits (up to ten seconds) for the window manager to size the window.
      "event.report\n&tries = &tries + 1\nif(window.1.clientwidth() < 400 && &tries < 40)\ndoevent.report(250)\nif.else\n"
      "&old = disk.file.load(\"" + report + "\")\n"
      "disk.file.save(\"" + report + "\", &old\"at \"window.1.left()\",\"window.1.top()\" size \"window.1.width()\"x\""
      "window.1.height()\" client \"window.1.clientwidth()\"x\"window.1.clientheight()\"#\")\n"
      "window.1.pos.save(\"framed\")\napp.close()\nif.end\nevent.end\n");
  for (int start = 0; start < 3; ++start) ASSERT_EQ(Run({path}).status, 0);
  std::ifstream in(report);
  std::vector<std::string> lines;  // one report a start, each ended by "#"
  for (std::string line; std::getline(in, line, '#');) lines.push_back(line);
  ASSERT_EQ(lines.size(), 3u);
  std::smatch sizes;
  ASSERT_TRUE(std::regex_search(lines[0], sizes, std::regex("size (\\S+) client (\\S+)"))) << lines[0];
  if (sizes[1] == sizes[2]) GTEST_SKIP() << "the window manager gave no frame";
  for (const std::string& line : lines) EXPECT_EQ(line.substr(0, 22), "at 100,80 size 480x400") << line;
}

}  // namespace
