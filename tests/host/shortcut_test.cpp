// shortcut.create writes a launcher file that desktops accept: valid for
// desktop-file-validate, executable, with target, arguments, description and icon;
// a ".lnk" path gets ".desktop" added, and an unwritable place writes nothing.
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "HostFixture.h"

namespace hosttest {
namespace {

namespace fs = std::filesystem;

std::string FileText(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

class ShortcutTest : public HostTest {
 protected:
  ShortcutTest() : folder(fs::temp_directory_path() / ("shortcut-" + std::to_string(::getpid()))) {
    fs::create_directories(folder);
  }
  ~ShortcutTest() override { fs::remove_all(folder); }
  fs::path folder;
};

TEST_F(ShortcutTest, WritesAValidExecutableLauncher) {
  const std::string link = (folder / "My Tool.lnk").string();
  Run({"shortcut.create(\"" + link + "\", \"/usr/bin/my tool\", \"Opens the tool\", \"/opt/icons/tool.png\", " +
       "\"--size 100% $HOME\")"});
  const fs::path file = folder / "My Tool.lnk.desktop";
  ASSERT_TRUE(fs::exists(file));
  EXPECT_FALSE(fs::exists(folder / "My Tool.lnk"));
  EXPECT_EQ(FileText(file),
            "[Desktop Entry]\nType=Application\nName=My Tool\n"
            "Exec=\"/usr/bin/my tool\" --size 100%% \"\\\\$HOME\"\n"
            "Comment=Opens the tool\nIcon=/opt/icons/tool.png\nTerminal=false\n");
  struct stat info {};
  ASSERT_EQ(::stat(file.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0755u);
  if (std::system("command -v desktop-file-validate > /dev/null 2>&1") != 0)
    GTEST_SKIP() << "desktop-file-validate is not installed";
  EXPECT_EQ(std::system(("desktop-file-validate '" + file.string() + "'").c_str()), 0);
}

TEST_F(ShortcutTest, OtherPathsStayAndUnwritablePlacesWriteNothing) {
  const std::string plain = (folder / "tool.desktop").string();
  Run({"shortcut.create(\"" + plain + "\", \"/usr/bin/true\")"});
  EXPECT_EQ(FileText(plain), "[Desktop Entry]\nType=Application\nName=tool\nExec=/usr/bin/true\nTerminal=false\n");
  // A missing folder: nothing is written, the script goes on, no error event.
  Run({"shortcut.create(\"" + (folder / "missing" / "x.lnk").string() + "\", \"/usr/bin/true\")", "note.after()"});
  EXPECT_EQ(Notes(), "after");
  EXPECT_FALSE(fs::exists(folder / "missing"));
  // Another word goes to the user-function fallback.
  Run({"shortcut.delete(5)"}, {"function.shortcut:delete(w)", "note.called(&w)", "return()"});
  EXPECT_EQ(Notes(), "called=5");
}

}  // namespace
}  // namespace hosttest
