// The path command: every word, the shell folder list matched by pieces, and the
// folders of the running package.
#include <sys/stat.h>
#include <unistd.h>

#include "SettingsFixture.h"

namespace {

using settingstest::ScopedEnv;

class PathCommandTest : public settingstest::SettingsTest {};

TEST_F(PathCommandTest, EveryWord) {
  ScopedEnv readOnly("RAZIVORIZ_MACHINE_STORE_READONLY", "1");  // the seeded machine keys still answer
  Engine e("F", "P");
  package::State(e.engine).workingFolder = "/tmp/dedozeved/P-123/";
  package::State(e.engine).runningPackagePath = "/srv/apps/clock.qel";
  const std::string share = home() + "/.local/share";
  struct Case {
    std::string statement;
    std::string result;
  } cases[] = {
      {"path.rsc(face`bmp)", "/tmp/dedozeved/P-123/face.bmp"},
      {"path.rsc()", "/tmp/dedozeved/P-123/"},
      {"path.app(data`txt)", "/srv/apps/data.txt"},
      {"path.startmenu(x)", share + "/applications/x"},
      {"path.other(AppData.my`ini)", home() + "/.config/my.ini"},   // p2, not p1, is appended
      {"path.other(nosuch.f)", "/f"},
      {"path.desktop()", home() + "/Desktop/"},
      {"path.favorites(a`url)", share + "/razivoriz/Favorites/a.url"},
      {"path.programs()", share + "/applications/"},
      {"path.recent()", share + "/razivoriz/Recent/"},
      {"path.startup(go`desktop)", home() + "/.config/autostart/go.desktop"},
      {"path.cookies()", share + "/razivoriz/Cookies/"},
      {"path.history()", share + "/razivoriz/History/"},
      {"path.personal(doc)", home() + "/Documents/doc"},
      {"path.start(f)", "/f"},        // a piece of the list: looked up as a value of that name
      {"path.sktop-fav(f)", "/f"},
      {"path.programfiles()", "/opt/"},
      {"path.programfiles(app)", "/opt/app"},
      {"path.system(ls)", "/usr/bin/ls"},
      {"path.windows()", "/usr/"},
  };
  for (const Case& c : cases) EXPECT_EQ(e.Run(c.statement), c.result) << c.statement;
}

// Without a runtime folder the root is the user's own folder in TMPDIR, private.
TEST_F(PathCommandTest, TempIsMadeOnFirstUse) {
  ScopedEnv tmp("TMPDIR", folder());
  ScopedEnv runtime("XDG_RUNTIME_DIR", "");
  Engine e("F", "P");
  const std::string root = folder() + "/dedozeved-" + std::to_string(::geteuid());
  EXPECT_EQ(e.Run("path.temp(x`txt)"), root + "/x.txt");
  struct stat info {};
  ASSERT_EQ(::lstat(root.c_str(), &info), 0);
  EXPECT_TRUE(S_ISDIR(info.st_mode));
  EXPECT_EQ(info.st_mode & 0777, 0700u);
  EXPECT_EQ(e.Run("path.temp()"), root + "/");
}

TEST_F(PathCommandTest, PackageFolderIsAbsolute) {
  Engine e("F", "P");
  ScopedEnv start("PWD", "/home/someone");
  struct Case {
    const char* packagePath;
    const char* result;  // path.app(f)
  } cases[] = {
      {"/srv/a.qel", "/srv/f"},
      {"\\srv\\apps\\a.qel", "/srv/apps/f"},   // "\" taken as "/"
      {"apps/a.qel", "/home/someone/apps/f"},  // relative to the folder the engine started in
      {"a.qel", "/home/someone/f"},
  };
  for (const Case& c : cases) {
    package::State(e.engine).runningPackagePath = c.packagePath;
    EXPECT_EQ(e.Run("path.app(f)"), c.result) << c.packagePath;
  }
}

}  // namespace
