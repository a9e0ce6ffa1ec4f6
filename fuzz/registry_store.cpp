// Fuzz target for the registry store's readers of outside bytes: a store file of
// any content (opened, read, written, repaired) and the XDG user-dirs.dirs file the
// seeded shell folders come from. The first byte chooses which file the rest is.
#include <stdlib.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/RegistrySeed.h"
#include "platform/RegistryStore.h"

namespace {

const std::string& Folder() {
  static const std::string folder = [] {
    char pattern[] = "/tmp/raz-fuzz-registry-XXXXXX";
    std::string made = ::mkdtemp(pattern) ? pattern : "/tmp";
    ::setenv("RAZIVORIZ_REGISTRY_DIR", made.c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", made.c_str(), 1);
    ::setenv("HOME", made.c_str(), 1);
    return made;
  }();
  return folder;
}

void WriteFile(const std::string& path, const uint8_t* data, size_t size) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}

// The store, its journal files and every damaged copy moved aside.
void RemoveStoreFiles() {
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(Folder(), error))
    if (entry.path().filename().string().rfind("registry.db", 0) == 0) std::filesystem::remove(entry.path(), error);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const std::string& folder = Folder();
  if (data[0] & 1) {
    WriteFile(folder + "/user-dirs.dirs", data + 1, size - 1);
    platform::XdgUserDir("DESKTOP", "Desktop");
    platform::XdgUserDir("DOCUMENTS", "Documents");
    return 0;
  }
  RemoveStoreFiles();
  WriteFile(folder + "/registry.db", data + 1, size - 1);
  {
    auto store = platform::RegistryStore::Open(platform::RegistryRoot::kCurrentUser);
    platform::RegistryValue value;
    store->KeyExists("Software\\Microsoft");
    store->ReadValue("Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders", "Desktop", value);
    value.text = "x";
    store->WriteValue("Software\\dedozeved\\[Shared]", "v", value);
    store->DeleteKey("Software");
  }
  RemoveStoreFiles();
  return 0;
}
