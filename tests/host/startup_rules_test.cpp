// Start-up rules that need no window: the package path, the early-exit messages,
// "/norestart", the package base name, and the error line authors read.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "host/PackagePath.h"
#include "host/QtHost.h"

namespace {

namespace fs = std::filesystem;

// One row of the table below: the command-line arguments, the engine's own executable path, and
// the package path ResolvePackagePath must return for them.
struct PathCase {
  std::vector<std::string> args;
  std::string ownPath;
  std::string expected;
};

// An argument 1 is returned as it stands, case included. The third row shows that an empty
// argument 1 counts as no argument, so the own path is used and every ".exe" in it becomes ".qel",
// the one in the folder name too.
TEST(PackagePath, ArgumentOrTheEngineOwnName) {
  const PathCase cases[] = {
      {{"razivoriz", "/home/u/Apps/Demo.QEL"}, "/usr/bin/razivoriz", "/home/u/Apps/Demo.QEL"},  // case kept
      {{"demo"}, "/opt/apps/demo.EXE", "/opt/apps/demo.qel"},     // ".exe" replaced, any case
      {{"demo", ""}, "/opt/a.exe.d/demo.exe", "/opt/a.qel.d/demo.qel"},  // every occurrence
      {{"demo"}, "/opt/apps/demo", "/opt/apps/demo.qel"},         // no ".exe": ".qel" added
  };
  for (const PathCase& c : cases) EXPECT_EQ(host::ResolvePackagePath(c.args, c.ownPath), c.expected);
}

TEST(PackagePath, EarlyExitMessages) {
  // An existing file with an upper-case extension and one byte of content; the first case expects
  // no message and status 0 for it.
  fs::path existing = fs::temp_directory_path() / ("startup-" + std::to_string(::getpid()) + ".QEL");
  std::ofstream(existing) << "Z";
  // The trailing slash makes this a folder path, which the last case expects to be reported like a
  // missing file.
  const std::string folder = fs::temp_directory_path().string() + "/folder.qel/";
  // path, message, exit status
  const struct {
    std::string path, message;
    int status;
  } cases[] = {
      {existing.string(), "", 0},
      {"/nowhere/app.qel", "Cannot find /nowhere/app.qel##RazIvoriz version 301", host::kExitNotFound},
      {"/tmp/readme.txt", "Cannot read this file : /tmp/readme.txt", host::kExitNoPackage},
      {"", "razIvoriz version 301", host::kExitNoPackage},
      {folder, "Cannot find " + folder + "##RazIvoriz version 301", host::kExitNotFound},  // not a file
  };
  // The message and the exit status come from separate calls, so each is checked on its own, with
  // the path printed on failure.
  for (const auto& c : cases) {
    EXPECT_EQ(host::EarlyExitMessage(c.path), c.message) << c.path;
    EXPECT_EQ(host::EarlyExitStatus(c.path), c.status) << c.path;
  }
  fs::remove(existing);
}

TEST(PackagePath, UsageIsAskedFor) {
  EXPECT_TRUE(host::WantsUsage({"r", "--help"}));
  EXPECT_TRUE(host::WantsUsage({"r", "-h"}));
  EXPECT_FALSE(host::WantsUsage({"r", "app.qel", "--help"}));  // only as argument 1
  EXPECT_FALSE(host::WantsUsage({"r"}));
}

TEST(PackagePath, NoRestartAndBaseName) {
  // " /NoRestart " matches despite its spaces and its capitals, while "/norestart2" does not, so
  // the whole trimmed word must match.
  EXPECT_TRUE(host::WantsNoRestart({"r", "a.qel", " /NoRestart "}));
  EXPECT_FALSE(host::WantsNoRestart({"r", "a.qel", "/norestart2"}));
  EXPECT_FALSE(host::WantsNoRestart({"r", "a.qel"}));
  // Only the folder and the last extension go: "My.App.qel" gives "My.App", and a name without a
  // dot stays whole.
  EXPECT_EQ(host::PackageBaseName("/x/y/My.App.qel"), "My.App");
  EXPECT_EQ(host::PackageBaseName("plain"), "plain");
}

TEST(ErrorLine, NamesEventLineSourceAndStatement) {
  lang::ScriptErrorInfo info{"event.load", 2, "Syntax Error or Unknown keyword or function", "foo.bar(1)",
                             "foo.bar(1)", ""};
  std::vector<std::string> map = {"identity.lum:1", "identity.lum:2", "identity.lum:5"};
  EXPECT_EQ(host::ErrorReportLine(info, map, false),
            "razivoriz: script error in event.load, line 2 (identity.lum:5): Syntax Error or Unknown keyword or "
            "function | statement: foo.bar(1) | command: foo.bar(1)");
  info.function = "f";  // an error inside a function names it beside the event
  EXPECT_EQ(host::ErrorReportLine(info, {}, false),
            "razivoriz: script error in event.load, function.f, line 2: Syntax Error or Unknown keyword or "
            "function | statement: foo.bar(1) | command: foo.bar(1)");
  info.function.clear();
  // With line -1 and no line text, the report leaves out the line, the source and the statement;
  // the true flag adds the "silent" note.
  info.line = -1;
  info.lineText.clear();
  EXPECT_EQ(host::ErrorReportLine(info, {}, true),
            "razivoriz: script error (silent during _initialize) in event.load: Syntax Error or Unknown keyword "
            "or function | command: foo.bar(1)");
}

TEST(ErrorLine, LineMapsMustMatchTheScript) {
  fs::path folder = fs::temp_directory_path() / ("maps-" + std::to_string(::getpid()));
  fs::create_directories(folder);
  // With CRLF line ends, the two maps give three entries in the order the names are listed, each
  // number prefixed by its map's name and ".lum:". A total of 4 or 2 lines gives an empty list.
  std::ofstream(folder / "identity.map") << "1\r\n3\r\n";
  std::ofstream(folder / "_identity.map") << "2\n";
  std::string base = folder.string() + "/";
  EXPECT_EQ(host::ReadLineMaps(base, {"identity", "_identity"}, 3),
            (std::vector<std::string>{"identity.lum:1", "identity.lum:3", "_identity.lum:2"}));
  EXPECT_TRUE(host::ReadLineMaps(base, {"identity", "_identity"}, 4).empty());
  EXPECT_TRUE(host::ReadLineMaps(base, {"identity", "_identity"}, 2).empty());
  EXPECT_TRUE(host::ReadLineMaps(base, {"identity", "_identity2"}, 2).empty());  // a map is missing
  // A map entry that is no number empties the whole result, not just that map's part.
  std::ofstream(folder / "_identity.map") << "x\n";
  EXPECT_TRUE(host::ReadLineMaps(base, {"identity", "_identity"}, 3).empty());
  fs::remove_all(folder);
}

}  // namespace
