// Shell folder and program files look-ups (see ShellFolders.h).
#include "sys/ShellFolders.h"

#include "platform/RegistrySeed.h"
#include "platform/RegistryStore.h"

namespace sys {

namespace {

// Opens the store on every call. The result is empty only when the key is missing; a missing or
// non-string value leaves folder empty, so suffix "a.txt" gives "/a.txt".
std::string FolderValue(platform::RegistryRoot root, const char* key, const std::string& name,
                        const std::string& suffix) {
  std::unique_ptr<platform::RegistryStore> store = platform::RegistryStore::Open(root);
  if (!store->KeyExists(key)) return {};
  platform::RegistryValue value;
  std::string folder;
  if (store->ReadValue(key, name, value) == platform::RegistryStatus::kOk &&
      value.type == platform::RegistryType::kString)
    folder = value.text;
  return folder + "/" + suffix;
}

}  // namespace

std::string ShellFolderPath(const std::string& name, const std::string& suffix) {
  // Shell folders are per user; ProgramFilesPath reads the machine-wide key instead.
  return FolderValue(platform::RegistryRoot::kCurrentUser, platform::kShellFoldersKey, name, suffix);
}

std::string ProgramFilesPath(const std::string& suffix) {
  return FolderValue(platform::RegistryRoot::kLocalMachine, platform::kCurrentVersionKey, "ProgramFilesDir",
                     suffix);
}

}  // namespace sys
