// The engine as a process: the early exits with their messages, a package run from
// start-up to app.close, and the working folder removed or kept at exit.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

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
  }
  ~EngineProcessTest() override { fs::remove_all(folder); }

  // Runs the engine without a display, with its own temporary and runtime folders.
  Outcome Run(const std::vector<std::string>& args) {
    std::string command = "env QT_QPA_PLATFORM=offscreen TMPDIR=" + (folder / "tmp").string() +
                          " XDG_RUNTIME_DIR=" + (folder / "runtime").string() + " " RAZIVORIZ_PATH;
    for (const std::string& arg : args) command += " '" + arg + "'";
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
    state.current.packageId = package::MakeUniqueId(random);
    std::string output = (folder / (name + ".qel")).string();
    EXPECT_EQ(package::BuildPackage(state, stage.string(), output, "", false, family), package::kBuildDone);
    return output;
  }

  int WorkingFolders() {
    fs::path root = folder / "tmp" / "dedozeved";
    if (!fs::exists(root)) return 0;
    int count = 0;
    for (const auto& entry : fs::directory_iterator(root)) count += entry.is_directory() ? 1 : 0;
    return count;
  }

  fs::path folder;
};

TEST_F(EngineProcessTest, EarlyExitsShowTheirMessages) {
  EXPECT_EQ(Run({"/nowhere/app.qel"}).output, "Cannot find /nowhere/app.qel\n\nRazIvoriz version 301\n");
  EXPECT_EQ(Run({"/nowhere/readme.txt"}).output, "Cannot read this file : /nowhere/readme.txt\n");
  // Without an argument the engine runs the package named after itself.
  EXPECT_EQ(Run({""}).output, "Cannot find " RAZIVORIZ_PATH ".qel\n\nRazIvoriz version 301\n");
  std::ofstream(folder / "broken.qel") << "Z not a package";
  Outcome refused = Run({(folder / "broken.qel").string(), "/norestart"});
  EXPECT_EQ(refused.status, 0);
  EXPECT_EQ(refused.output, "");  // an unreadable header ends the engine without a message
  EXPECT_EQ(WorkingFolders(), 0);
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
  for (const auto& entry : fs::directory_iterator(folder / "tmp" / "dedozeved")) {
    EXPECT_EQ(entry.status().permissions() & fs::perms::all, fs::perms::owner_all);  // private to the user
    EXPECT_TRUE(fs::exists(entry.path() / "identity.tesk"));
  }
}

}  // namespace
