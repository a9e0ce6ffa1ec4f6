// Window positions kept per package and window in the registry store.
#include "SettingsFixture.h"
#include "platform/RegistryStore.h"
#include "sys/WindowPositions.h"

namespace {

class WindowPositionsTest : public settingstest::SettingsTest {};

// The fields start at -1 so a load that writes nothing shows up when compared with Rect{}.
struct Rect {
  int left = -1, top = -1, width = -1, height = -1;
  bool operator==(const Rect&) const = default;
};

// Passes the four fields as outputs and returns whether a complete position was found.
bool Load(settingstest::SettingsEngine& e, const std::string& key, Rect& r) {
  return sys::LoadWindowPosition(e.engine, key, r.left, r.top, r.width, r.height);
}

TEST_F(WindowPositionsTest, PositionsRoundTripPerPackageAndWindow) {
  // An empty window name falls back to the numeric id; a given name is used as it stands.
  EXPECT_EQ(sys::WindowPositionKey(7, ""), "7");
  EXPECT_EQ(sys::WindowPositionKey(7, "clock"), "clock");

  Engine e("F", "P");
  // The key path holds the two engine names, so each package keeps its own positions.
  EXPECT_EQ(sys::WindowPositionPath(e.engine, "clock"), "Software\\dedozeved\\F\\P\\[Pos]\\clock\\");
  // A negative left of -20 survives the round trip, so signed coordinates are restored intact.
  ASSERT_TRUE(sys::SaveWindowPosition(e.engine, "clock", -20, 30, 640, 480));
  ASSERT_TRUE(sys::SaveWindowPosition(e.engine, "3", 1, 2, 3, 4));

  Rect r;
  ASSERT_TRUE(Load(e, "clock", r));
  EXPECT_EQ(r, (Rect{-20, 30, 640, 480}));
  ASSERT_TRUE(Load(e, "3", r));
  EXPECT_EQ(r, (Rect{1, 2, 3, 4}));

  // The values are DWORDs under the documented names.
  platform::RegistryValue value;
  ASSERT_EQ(platform::RegistryStore::Open(platform::RegistryRoot::kCurrentUser)
                ->ReadValue("Software\\dedozeved\\F\\P\\[Pos]\\clock", "Width", value),
            platform::RegistryStatus::kOk);
  EXPECT_EQ(value.type, platform::RegistryType::kDword);
  EXPECT_EQ(value.number, 640u);

  // Another package, and a window never saved, find nothing and leave the outputs alone.
  Engine other("F", "Q");
  Rect untouched;
  // The package "Q" reads under another path, so the position saved for "P" is not found.
  EXPECT_FALSE(Load(other, "clock", untouched));
  EXPECT_FALSE(Load(e, "never", untouched));
  EXPECT_EQ(untouched, Rect{});
}

TEST_F(WindowPositionsTest, ZeroSizesAreNeitherSavedNorRestored) {
  Engine e("F", "P");
  // A zero width or height is refused, and no key is created at all.
  EXPECT_FALSE(sys::SaveWindowPosition(e.engine, "min", 5, 5, 0, 100));
  EXPECT_FALSE(sys::SaveWindowPosition(e.engine, "min", 5, 5, 100, 0));
  EXPECT_FALSE(platform::RegistryStore::Open(platform::RegistryRoot::kCurrentUser)
                   ->KeyExists(sys::WindowPositionPath(e.engine, "min")));

  // A stored width of 0, a missing value or a text value: not restored.
  ASSERT_TRUE(sys::SaveWindowPosition(e.engine, "w", 1, 2, 3, 4));
  ASSERT_TRUE(sys::SaveWindowPosition(e.engine, "h", 1, 2, 3, 4));
  ASSERT_TRUE(sys::SaveWindowPosition(e.engine, "t", 1, 2, 3, 4));
  auto store = platform::RegistryStore::Open(platform::RegistryRoot::kCurrentUser);
  platform::RegistryValue zero;
  zero.type = platform::RegistryType::kDword;
  // A default RegistryValue of DWORD type holds the number 0, a stored width of zero.
  ASSERT_EQ(store->WriteValue(sys::WindowPositionPath(e.engine, "w"), "Width", zero), platform::RegistryStatus::kOk);
  ASSERT_EQ(store->DeleteValue(sys::WindowPositionPath(e.engine, "h"), "Height"), platform::RegistryStatus::kOk);
  platform::RegistryValue text;
  text.text = "4";
  ASSERT_EQ(store->WriteValue(sys::WindowPositionPath(e.engine, "t"), "Top", text), platform::RegistryStatus::kOk);
  for (const char* key : {"w", "h", "t"}) {
    Rect r;
    // Any one bad value fails the whole load and leaves all four outputs at -1, including the ones
    // that were valid.
    EXPECT_FALSE(Load(e, key, r)) << key;
    EXPECT_EQ(r, Rect{}) << key;
  }
}

}  // namespace
