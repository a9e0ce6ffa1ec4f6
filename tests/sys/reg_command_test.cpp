// The reg command: settings per package and shared, raw access under the roots,
// results and the exception texts of the store's refusals.
#include "SettingsFixture.h"
#include "platform/RegistryStore.h"

namespace {

using settingstest::ScopedEnv;

class RegCommandTest : public settingstest::SettingsTest {};

TEST_F(RegCommandTest, SettingsAreKeptPerPackageAndSharedAcrossPackages) {
  Engine first("F", "P");
  EXPECT_EQ(first.Run("reg.save(.colour.red)"), "");
  EXPECT_EQ(first.Run("reg.save(sub.colour.blue)"), "");
  EXPECT_EQ(first.Run("reg.save.shared(.theme.dark)"), "");

  // The values sit where the settings key says.
  EXPECT_EQ(platform::ReadRegistryText(platform::RegistryRoot::kCurrentUser, "Software\\dedozeved\\F\\P", "colour"),
            "red");
  EXPECT_EQ(platform::ReadRegistryText(platform::RegistryRoot::kCurrentUser, "Software\\dedozeved\\F\\P\\sub", "colour"),
            "blue");
  EXPECT_EQ(platform::ReadRegistryText(platform::RegistryRoot::kCurrentUser, "Software\\dedozeved\\[Shared]", "theme"),
            "dark");

  struct Case {
    const char* statement;
    const char* result;
  } cases[] = {
      {"reg.load(.colour.none)", "red"},
      {"reg.load.anyword(sub.colour.none)", "blue"},
      {"reg.load(.never.fallback)", "fallback"},
      {"reg.load(.never)", ""},
      {"reg.load(nosub.colour.none)", "none"},  // the sub-section does not exist
      {"reg.load.shared(.theme.light)", "dark"},
  };
  for (const Case& c : cases) EXPECT_EQ(first.Run(c.statement), c.result) << c.statement;

  // Another package of the family sees only the shared section; a package without an
  // identifier keeps its settings in the family's section.
  Engine second("F", "Q");
  EXPECT_EQ(second.Run("reg.load.shared(.theme.light)"), "dark");
  EXPECT_EQ(second.Run("reg.load(.colour.none)"), "none");
  Engine familyOnly("F", "");
  EXPECT_EQ(familyOnly.Run("reg.save(.where.family)"), "");
  EXPECT_EQ(platform::ReadRegistryText(platform::RegistryRoot::kCurrentUser, "Software\\dedozeved\\F", "where"),
            "family");
  // "load" never creates the key it looks in.
  EXPECT_FALSE(platform::RegistryStore::Open(platform::RegistryRoot::kCurrentUser)
                   ->KeyExists("Software\\dedozeved\\F\\P\\nosub"));
}

TEST_F(RegCommandTest, RawSubCommandsUnderTheRoots) {
  Engine e("F", "P");
  struct Case {
    const char* statement;
    const char* result;
  } cases[] = {
      {"reg.read.current_user(Software\\New.v.dflt)", "dflt"},        // creates the key
      {"reg.write.current_user(Software\\New.v.text)", "1"},
      {"reg.read.nosuchroot(Software\\New.v.dflt)", "text"},          // default root: current user
      {"reg.read.classes_root(Software\\New.v.dflt)", "dflt"},        // another root
      {"reg.write.classes_root(.ext.handler)", "1"},
      {"reg.read.classes_root(.ext.x)", "handler"},
      {"reg.write.local_machine(Software\\Site.v.m)", "1"},           // this store is writable
      {"reg.read.users(Software\\Site.v.dflt)", "dflt"},
      {"reg.write.current_config(Software\\Site.v.c)", "1"},
      {"reg.read.local_machine(Software\\Site.v.dflt)", "m"},
      {"reg.createkey.current_user(A\\B\\C)", "1"},
      {"reg.createkey.current_user(A\\B\\C)", "1"},                   // opening an existing key
      {"reg.deletevalue.current_user(Software\\New.v)", "1"},
      {"reg.deletevalue.current_user(Software\\New.v)", "0"},         // value missing
      {"reg.deletekey.current_user(A)", "1"},
      {"reg.deletekey.current_user(A)", "0"},                         // key missing
      {"reg.deletekey.current_user()", "0"},                          // the root itself
  };
  for (const Case& c : cases) EXPECT_EQ(e.Run(c.statement), c.result) << c.statement;
  auto user = platform::RegistryStore::Open(platform::RegistryRoot::kCurrentUser);
  EXPECT_TRUE(user->KeyExists("Software\\New"));
  EXPECT_FALSE(user->KeyExists("A\\B"));
  EXPECT_TRUE(e.host.errors.empty());
}

TEST_F(RegCommandTest, RefusedMachineWideChanges) {
  ScopedEnv readOnly("RAZIVORIZ_MACHINE_STORE_READONLY", "1");
  Engine e("F", "P");
  e.Load({"event.exception()", "out(caught)", "event.end()"});
  EXPECT_EQ(e.Run("reg.write.local_machine(Software\\Site.v.x)"), "0");
  EXPECT_EQ(e.Run("reg.deletekey.local_machine(Software\\Microsoft)"), "0");
  EXPECT_EQ(e.Run("reg.deletevalue.local_machine(Software\\Microsoft\\Windows\\CurrentVersion.ProgramFilesDir)"),
            "0");
  // Reading needs no right to write; a key that cannot be made gives the default.
  EXPECT_EQ(e.Run("reg.read.local_machine(Software\\Microsoft\\Windows\\CurrentVersion.ProgramFilesDir.d)"), "/opt");
  EXPECT_EQ(e.Run("reg.read.local_machine(Software\\Nope.v.d)"), "d");
  EXPECT_TRUE(e.engine.state.lastError.empty());

  // "createkey" refused abandons the statement as an exception.
  EXPECT_EQ(e.Run("reg.createkey.local_machine(Software\\Nope)"), "<nothing>");
  EXPECT_EQ(e.engine.state.lastError, "Failed to create key Software\\Nope");
  EXPECT_TRUE(e.engine.state.abandonLine);
  e.engine.state.abandonLine = false;
  lang::ProcessEventQueue(e.engine);
  EXPECT_EQ(e.Joined(), "caught");
}

TEST_F(RegCommandTest, ValuesThatAreNotTextAreReportedAsExceptions) {
  Engine e("F", "P");
  platform::RegistryValue number;
  number.type = platform::RegistryType::kDword;
  number.number = 7;
  ASSERT_EQ(platform::RegistryStore::Open(platform::RegistryRoot::kCurrentUser)
                ->WriteValue("Software\\dedozeved\\F\\P", "count", number),
            platform::RegistryStatus::kOk);
  EXPECT_EQ(e.Run("reg.load(.count.d)"), "<nothing>");
  EXPECT_EQ(e.engine.state.lastError, "Invalid data type for 'count'");
  // No "exception" handler took it: the engine stops.
  EXPECT_TRUE(e.engine.state.terminating);
  e.engine.state.terminating = false;
  e.engine.state.abandonLine = false;
  e.engine.state.lastError.clear();
  EXPECT_EQ(e.Run("reg.read(Software\\dedozeved\\F\\P.count.d)"), "<nothing>");
  EXPECT_EQ(e.engine.state.lastError, "Invalid data type for 'count'");
}

TEST_F(RegCommandTest, OtherWordsGoToUserFunctions) {
  Engine e("F", "P");
  e.Load({"event.go()", "out([reg.export(x)])", "out([path.nowhere(y)])", "event.end()",
          "function.reg:export(a)", "return(reg [&a])", "function.path:nowhere(a)", "return(path [&a])"});
  e.Fire("go");
  EXPECT_EQ(e.Joined(), "reg x,path y");
}

}  // namespace
