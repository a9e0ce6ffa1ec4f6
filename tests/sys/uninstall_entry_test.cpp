// The app command's uninstall entry: the registry key under HKEY_LOCAL_MACHINE and
// the menu entry that runs the uninstall command.
#include <fstream>
#include <sstream>

#include "SettingsFixture.h"
#include "platform/RegistryStore.h"
#include "sys/UninstallEntry.h"

namespace {

using platform::RegistryRoot;
using settingstest::ScopedEnv;

class UninstallEntryTest : public settingstest::SettingsTest {
 protected:
  // Registering sys::AppUninstall under "app" lets the script lines below reach the uninstall
  // commands through e; members are initialised before this body runs, so e already exists here.
  UninstallEntryTest() { e.engine.commands.Add("app", sys::AppUninstall); }

  // Reads one value of the app's subkey under sys::kUninstallKey and turns an absent value into
  // "<missing>", so absence can be compared like any other text.
  std::string Value(const std::string& name, const char* value) {
    return platform::ReadRegistryText(RegistryRoot::kLocalMachine,
                                      std::string(sys::kUninstallKey) + "\\" + name, value)
        .value_or("<missing>");
  }
  static std::string FileText(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    // The stream state is checked after reading, so a file that could not be opened yields
    // "<missing>" rather than an empty string.
    return in ? text.str() : "<missing>";
  }

  Engine e{"F", "P"};
};

TEST_F(UninstallEntryTest, OnlyTheGivenValuesAreWritten) {
  // "." separates the two parameters, name and command, while the backtick stands for a literal
  // "." in the command, as the expected "remove.qel" shows.
  e.Run("app.uninstall.create(Clock.razivoriz /opt/clock/remove`qel)");
  struct Case {
    const char* value;
    const char* text;
  } cases[] = {
      {"DisplayName", "Clock"},   {"UninstallString", "razivoriz /opt/clock/remove.qel"},
      {"InstallLocation", "<missing>"}, {"Publisher", "<missing>"}, {"HelpLink", "<missing>"},
      {"URLInfoAbout", "<missing>"},    {"DisplayIcon", "<missing>"},
  };
  for (const Case& c : cases) EXPECT_EQ(Value("Clock", c.value), c.text) << c.value;
  // With only a name and a command, the menu entry holds just Name, Exec, Categories and Terminal.
  EXPECT_EQ(FileText(sys::UninstallDesktopFile("Clock")),
            "[Desktop Entry]\nType=Application\nName=Uninstall Clock\n"
            "Exec=razivoriz /opt/clock/remove.qel\nCategories=Settings;\nTerminal=false\n");
}

TEST_F(UninstallEntryTest, EveryValueAndRemoval) {
  // Six parameters: name, command, install location, publisher, help link and icon; the "/" stays
  // part of the name, and the backticks again become dots.
  e.Run("app.uninstall.create(My App/1.remove 100%.\\opt\\my.Maker.http://x`example/help.icon`png)");
  EXPECT_EQ(Value("My App/1", "DisplayName"), "My App/1");
  EXPECT_EQ(Value("My App/1", "InstallLocation"), "\\opt\\my");
  EXPECT_EQ(Value("My App/1", "Publisher"), "Maker");
  EXPECT_EQ(Value("My App/1", "HelpLink"), "http://x.example/help");
  EXPECT_EQ(Value("My App/1", "URLInfoAbout"), "http://x.example/help");
  EXPECT_EQ(Value("My App/1", "DisplayIcon"), "icon.png");
  // The file name keeps only plain characters; "%" and "\" are escaped inside.
  std::string file = sys::UninstallDesktopFile("My App/1");
  // Space and "/" in "My App/1" both become "_" in the file name.
  EXPECT_EQ(file, home() + "/.local/share/applications/dedozeved-uninstall-My_App_1.desktop");
  // Exec doubles the "%", Path doubles each backslash, and Comment carries the publisher.
  EXPECT_EQ(FileText(file),
            "[Desktop Entry]\nType=Application\nName=Uninstall My App/1\nExec=remove 100%%\n"
            "Path=\\\\opt\\\\my\nComment=Maker\nX-Razivoriz-HelpLink=http://x.example/help\nIcon=icon.png\n"
            "Categories=Settings;\nTerminal=false\n");

  e.Run("app.uninstall.remove()");  // an empty name removes nothing
  EXPECT_EQ(Value("My App/1", "DisplayName"), "My App/1");
  e.Run("app.uninstall.remove(My App/1)");
  EXPECT_EQ(Value("My App/1", "DisplayName"), "<missing>");
  // No key named just "My App" is left, so the "/" never split the name into nested keys.
  EXPECT_FALSE(platform::RegistryStore::Open(RegistryRoot::kLocalMachine)
                   ->KeyExists(std::string(sys::kUninstallKey) + "\\My App"));
  EXPECT_EQ(FileText(file), "<missing>");
  // Removing one app deletes only its own subkey, never the shared parent key.
  EXPECT_TRUE(platform::RegistryStore::Open(RegistryRoot::kLocalMachine)->KeyExists(sys::kUninstallKey));
}

TEST_F(UninstallEntryTest, RefusedStoreIsSilentAndOtherWordsAreUserFunctions) {
  // The machine store refuses writes, yet the command neither writes a value nor records an error.
  ScopedEnv readOnly("RAZIVORIZ_MACHINE_STORE_READONLY", "1");
  e.Run("app.uninstall.create(Clock.run)");
  EXPECT_EQ(Value("Clock", "DisplayName"), "<missing>");
  EXPECT_TRUE(e.engine.state.lastError.empty());
  // The user's own menu entry is still made.
  EXPECT_NE(FileText(sys::UninstallDesktopFile("Clock")), "<missing>");

  e.Run("app.uninstall.create()");  // no name: nothing at all
  // app.uninstall.list is not a command the engine handles itself, so the call falls through to
  // the script function app:uninstall:list, which returns "listed x".
  e.Load({"event.go()", "out([app.uninstall.list(x)])", "event.end()", "function.app:uninstall:list(a)",
          "return(listed [&a])"});
  e.Fire("go");
  EXPECT_EQ(e.Joined(), "listed x");
}

}  // namespace
