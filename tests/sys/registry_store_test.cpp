// The registry store: values and keys round trip, hierarchy and deletion bounds,
// the read-only machine-wide store, a damaged store replaced, the seeded keys.
#include <fstream>

#include "SettingsFixture.h"
#include "platform/RegistryStore.h"
#include "sys/ShellFolders.h"

namespace {

using platform::RegistryRoot;
using platform::RegistryStatus;
using platform::RegistryStore;
using platform::RegistryType;
using platform::RegistryValue;

// Each test runs with the fixture's fresh store folder and home, so every store starts absent and
// the environment is restored afterward.
class RegistryStoreTest : public settingstest::SettingsTest {};

// Leaves the type at its default, which the round-trip test reads back as kString.
RegistryValue Text(const std::string& text) {
  RegistryValue value;
  value.text = text;
  return value;
}

RegistryValue Dword(uint32_t number) {
  RegistryValue value;
  value.type = RegistryType::kDword;
  value.number = number;
  return value;
}

TEST_F(RegistryStoreTest, ValuesRoundTripWithTheirTypeAndBytes) {
  auto store = RegistryStore::Open(RegistryRoot::kCurrentUser);
  ASSERT_TRUE(store->Writable());
  // The explicit length keeps the embedded NUL; the five bytes, high ones included, must come back
  // unchanged.
  std::string bytes("a\0b\xE9\xFF", 5);
  EXPECT_EQ(store->WriteValue("Software\\T", "Name", Text(bytes)), RegistryStatus::kOk);
  // 0xFFFFFFFE sits at the top of the unsigned 32-bit range, so any narrowing or sign change on
  // the way would alter it.
  EXPECT_EQ(store->WriteValue("Software\\T", "Count", Dword(0xFFFFFFFEu)), RegistryStatus::kOk);

  // A later connection sees them; names and keys compare without regard to case.
  auto again = RegistryStore::Open(RegistryRoot::kCurrentUser);
  RegistryValue value;
  ASSERT_EQ(again->ReadValue("SOFTWARE\\t", "NAME", value), RegistryStatus::kOk);
  EXPECT_EQ(value.type, RegistryType::kString);
  EXPECT_EQ(value.text, bytes);
  // A trailing backslash on the key is ignored, and case differs again.
  ASSERT_EQ(again->ReadValue("software\\T\\", "count", value), RegistryStatus::kOk);
  EXPECT_EQ(value.type, RegistryType::kDword);
  EXPECT_EQ(value.number, 0xFFFFFFFEu);

  // Overwriting changes the type too; a missing value and a missing key are told apart from failure.
  EXPECT_EQ(again->WriteValue("Software\\T", "count", Text("x")), RegistryStatus::kOk);
  ASSERT_EQ(again->ReadValue("Software\\T", "Count", value), RegistryStatus::kOk);
  EXPECT_EQ(value.type, RegistryType::kString);
  // kMissing covers both a missing value name and, below, a missing key, so neither is reported as
  // a failure.
  EXPECT_EQ(again->ReadValue("Software\\T", "none", value), RegistryStatus::kMissing);
  EXPECT_EQ(again->ReadValue("Software\\None", "Name", value), RegistryStatus::kMissing);

  // The roots are separate.
  EXPECT_EQ(RegistryStore::Open(RegistryRoot::kClassesRoot)->ReadValue("Software\\T", "Name", value),
            RegistryStatus::kMissing);
}

TEST_F(RegistryStoreTest, KeysAreHierarchical) {
  auto store = RegistryStore::Open(RegistryRoot::kCurrentUser);
  // Creating a deep key brings every ancestor into existence, as the checks below show.
  ASSERT_EQ(store->CreateKey("A\\B\\C"), RegistryStatus::kOk);
  EXPECT_TRUE(store->KeyExists("a"));
  EXPECT_TRUE(store->KeyExists("A\\b"));
  // Leading, trailing and doubled backslashes are dropped before matching.
  EXPECT_TRUE(store->KeyExists("\\A\\\\B\\C\\"));
  // "/" belongs to a name.
  ASSERT_EQ(store->CreateKey("K/1"), RegistryStatus::kOk);
  EXPECT_TRUE(store->KeyExists("k/1"));
  EXPECT_FALSE(store->KeyExists("K"));
  EXPECT_FALSE(store->KeyExists("A\\C"));
  EXPECT_TRUE(store->KeyExists(""));  // the root key

  // Writing without creating needs the key.
  EXPECT_EQ(store->WriteValue("X\\Y", "v", Text("1"), false), RegistryStatus::kMissing);
  EXPECT_FALSE(store->KeyExists("X"));

  // Siblings whose names sort just around "A\" survive the deletion of A.
  for (const char* key : {"A!", "A_", "Ab", "A]"}) ASSERT_EQ(store->WriteValue(key, "v", Text(key)), RegistryStatus::kOk);
  ASSERT_EQ(store->WriteValue("A\\B\\C", "deep", Text("1")), RegistryStatus::kOk);
  ASSERT_EQ(store->WriteValue("A", "top", Text("1")), RegistryStatus::kOk);
  // Deletion ignores case and removes the key's own values together with every descendant's.
  EXPECT_EQ(store->DeleteKey("a"), RegistryStatus::kOk);
  EXPECT_FALSE(store->KeyExists("A"));
  EXPECT_FALSE(store->KeyExists("A\\B\\C"));
  RegistryValue value;
  EXPECT_EQ(store->ReadValue("A\\B\\C", "deep", value), RegistryStatus::kMissing);
  EXPECT_EQ(store->ReadValue("A", "top", value), RegistryStatus::kMissing);
  for (const char* key : {"A!", "A_", "Ab", "A]"}) {
    ASSERT_EQ(store->ReadValue(key, "v", value), RegistryStatus::kOk) << key;
    EXPECT_EQ(value.text, key);
  }
  // A second deletion of the same key reports kMissing, not kOk.
  EXPECT_EQ(store->DeleteKey("A"), RegistryStatus::kMissing);
  EXPECT_EQ(store->DeleteKey(""), RegistryStatus::kRefused);  // a root is never deleted
  EXPECT_EQ(store->DeleteValue("Ab", "v"), RegistryStatus::kOk);
  // Deleting a value already gone reports kMissing.
  EXPECT_EQ(store->DeleteValue("Ab", "v"), RegistryStatus::kMissing);
}

TEST_F(RegistryStoreTest, ReadOnlyMachineStoreRefusesChangesButAnswersTheSeededKeys) {
  {
    // Writable first: what an administrator writes is there for everyone.
    auto machine = RegistryStore::Open(RegistryRoot::kLocalMachine);
    // The fixture sets the read-only variable to 0, so the machine store opens writable here.
    ASSERT_TRUE(machine->Writable());
    ASSERT_EQ(machine->WriteValue("Software\\Vendor", "Edition", Text("site")), RegistryStatus::kOk);
  }
  // The block above has already released the writable handle; every open from here on is read
  // only.
  settingstest::ScopedEnv readOnly("RAZIVORIZ_MACHINE_STORE_READONLY", "1");
  auto machine = RegistryStore::Open(RegistryRoot::kLocalMachine);
  EXPECT_FALSE(machine->Writable());
  // Each change reports kRefused, while the read below still finds the value written before.
  EXPECT_EQ(machine->CreateKey("Software\\New"), RegistryStatus::kRefused);
  EXPECT_EQ(machine->WriteValue("Software\\Vendor", "Edition", Text("mine")), RegistryStatus::kRefused);
  EXPECT_EQ(machine->DeleteKey("Software\\Vendor"), RegistryStatus::kRefused);
  EXPECT_EQ(machine->DeleteValue("Software\\Vendor", "Edition"), RegistryStatus::kRefused);
  RegistryValue value;
  ASSERT_EQ(machine->ReadValue("Software\\Vendor", "Edition", value), RegistryStatus::kOk);
  EXPECT_EQ(value.text, "site");
  // The seeded machine key still answers read only: the folder, then a separator, then the suffix.
  EXPECT_EQ(sys::ProgramFilesPath("x"), "/opt/x");
  // The per-user roots stay writable.
  EXPECT_EQ(RegistryStore::Open(RegistryRoot::kCurrentUser)->CreateKey("Software\\Mine"), RegistryStatus::kOk);
}

TEST_F(RegistryStoreTest, MissingMachineStoreThatCannotBeMadeStillAnswersTheSeededKeys) {
  // The store file was never written in this test, and read only it is not created. The seeded
  // keys answer anyway, as the last check proves.
  settingstest::ScopedEnv readOnly("RAZIVORIZ_MACHINE_STORE_READONLY", "1");
  auto machine = RegistryStore::Open(RegistryRoot::kLocalMachine);
  EXPECT_FALSE(machine->Writable());
  EXPECT_EQ(sys::ProgramFilesPath(""), "/opt/");
  EXPECT_FALSE(std::filesystem::exists(platform::MachineStorePath()));
}

TEST_F(RegistryStoreTest, DamagedStoreIsMovedAsideAndReplaced) {
  std::string path = platform::UserStorePath();
  {
    // 8192 bytes of 'x' are not a valid store, so the next open must treat the file as damaged.
    std::ofstream garbage(path, std::ios::binary);
    garbage << std::string(8192, 'x');
  }
  // The damage report goes to stderr. It is captured to check the wording and the prefix of the
  // name it was moved to.
  testing::internal::CaptureStderr();
  auto store = RegistryStore::Open(RegistryRoot::kCurrentUser);
  std::string message = testing::internal::GetCapturedStderr();
  EXPECT_NE(message.find("razivoriz: the registry store " + path + " was damaged; moved it to " + path +
                         ".damaged-"),
            std::string::npos)
      << message;
  // The replacement works at once, and a later open sees the value.
  ASSERT_EQ(store->WriteValue("K", "v", Text("fresh")), RegistryStatus::kOk);
  RegistryValue value;
  ASSERT_EQ(RegistryStore::Open(RegistryRoot::kCurrentUser)->ReadValue("K", "v", value), RegistryStatus::kOk);
  EXPECT_EQ(value.text, "fresh");

  // The damaged bytes are kept beside it, untouched.
  int aside = 0;
  for (const auto& entry : std::filesystem::directory_iterator(folder() + "/store"))
    if (entry.path().filename().string().rfind("registry.db.damaged-", 0) == 0) {
      ++aside;
      EXPECT_EQ(std::filesystem::file_size(entry.path()), 8192u);
    }
  // Exactly one moved file exists, and it keeps all 8192 bytes.
  EXPECT_EQ(aside, 1);
}

TEST_F(RegistryStoreTest, ShellFoldersAreSeededFromTheXdgUserDirectories) {
  {
    // $HOME is expanded and an absolute path is taken as it stands. A relative path is ignored, so
    // the default folder under home applies.
    std::ofstream dirs(home() + "/.config/user-dirs.dirs");
    dirs << "# written by the desktop\n"
         << "XDG_DESKTOP_DIR=\"$HOME/Schreibtisch\"\n"
         << "XDG_DOCUMENTS_DIR=\"/srv/docs/\"\n"
         << "XDG_MUSIC_DIR=\"relative/is/ignored\"\n";
  }
  // Names match regardless of case and with their spaces, as in "start menu" and "My Music".
  struct Case {
    const char* name;   // value name as a script gives it
    std::string path;   // ShellFolderPath(name, "f")
  } cases[] = {
      {"desktop", home() + "/Schreibtisch/f"},
      {"Personal", "/srv/docs/f"},
      {"My Music", home() + "/Music/f"},            // fallback under home
      {"start menu", home() + "/.local/share/applications/f"},
      {"Programs", home() + "/.local/share/applications/f"},
      {"Startup", home() + "/.config/autostart/f"},
      {"AppData", home() + "/.config/f"},
      {"favorites", home() + "/.local/share/razivoriz/Favorites/f"},
      {"Recent", home() + "/.local/share/razivoriz/Recent/f"},
      {"Cookies", home() + "/.local/share/razivoriz/Cookies/f"},
      {"History", home() + "/.local/share/razivoriz/History/f"},
      {"start", "/f"},  // no such value: the separator and the suffix
  };
  // Each answer is the folder, one separator and the suffix. "start" matches no value, so only
  // "/f" remains.
  for (const Case& c : cases) EXPECT_EQ(sys::ShellFolderPath(c.name, "f"), c.path) << c.name;

  // Without the key the whole answer is empty.
  ASSERT_EQ(RegistryStore::Open(RegistryRoot::kCurrentUser)->DeleteKey("Software\\Microsoft\\Windows\\CurrentVersion\\Explorer"),
            RegistryStatus::kOk);
  // Once the Explorer key is deleted, even the separator and suffix are dropped and the answer is
  // empty, unlike the unknown name above.
  EXPECT_EQ(sys::ShellFolderPath("Desktop", "f"), "");
  ASSERT_EQ(RegistryStore::Open(RegistryRoot::kLocalMachine)->DeleteKey("Software\\Microsoft"), RegistryStatus::kOk);
  // Deleting the machine key that holds the seeded value empties ProgramFilesPath in the same way.
  EXPECT_EQ(sys::ProgramFilesPath("x"), "");
}

}  // namespace
