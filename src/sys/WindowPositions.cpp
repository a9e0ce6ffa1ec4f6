// Window positions in the registry store (see WindowPositions.h).
#include "sys/WindowPositions.h"

#include <memory>

#include "package/Package.h"
#include "platform/RegistryStore.h"

namespace sys {

using platform::RegistryRoot;
using platform::RegistryStatus;
using platform::RegistryStore;
using platform::RegistryType;
using platform::RegistryValue;

namespace {

// Index order must match the numbers arrays of both save and load: index 2 is the width and index
// 3 is the height.
constexpr const char* kNames[] = {"Left", "Top", "Width", "Height"};

}  // namespace

std::string WindowPositionKey(int windowIndex, const std::string& windowName) {
  // Unnamed window 3 gives the key "3", the same key as a window named "3".
  return windowName.empty() ? std::to_string(windowIndex) : windowName;
}

std::string WindowPositionPath(lang::Engine& engine, const std::string& windowKey) {
  const package::PackageState& packages = package::State(engine);
  // The path is built from the package state at call time and ends with a backslash.
  return "Software\\dedozeved\\" + packages.runningFamilyId + "\\" + packages.current.packageId + "\\[Pos]\\" +
         windowKey + "\\";
}

bool SaveWindowPosition(lang::Engine& engine, const std::string& windowKey, int left, int top, int width,
                        int height) {
  if (width == 0 || height == 0) return false;
  const int numbers[] = {left, top, width, height};
  std::string key = WindowPositionPath(engine, windowKey);
  platform::NamedValue values[4];
  for (int i = 0; i < 4; ++i) {
    values[i].name = kNames[i];
    values[i].value.type = RegistryType::kDword;
    // Negative coordinates are stored as unsigned DWORDs, so -10 becomes 4294967286, and the
    // static_cast in LoadWindowPosition reads it back as -10.
    values[i].value.number = static_cast<uint32_t>(numbers[i]);
  }
  return RegistryStore::Open(RegistryRoot::kCurrentUser)->WriteValues(key, values) == RegistryStatus::kOk;
}

bool LoadWindowPosition(lang::Engine& engine, const std::string& windowKey, int& left, int& top, int& width,
                        int& height) {
  std::string key = WindowPositionPath(engine, windowKey);
  std::unique_ptr<RegistryStore> store = RegistryStore::Open(RegistryRoot::kCurrentUser);
  // All four values are read and checked before any output is assigned, so a failure part way
  // through leaves the outputs unchanged.
  if (!store->KeyExists(key)) return false;
  int numbers[4];
  for (int i = 0; i < 4; ++i) {
    RegistryValue value;
    if (store->ReadValue(key, kNames[i], value) != RegistryStatus::kOk || value.type != RegistryType::kDword)
      return false;
    numbers[i] = static_cast<int>(value.number);
  }
  // A stored zero size is rejected, just as SaveWindowPosition refuses to write one.
  if (numbers[2] == 0 || numbers[3] == 0) return false;
  left = numbers[0];
  top = numbers[1];
  width = numbers[2];
  height = numbers[3];
  return true;
}

}  // namespace sys
