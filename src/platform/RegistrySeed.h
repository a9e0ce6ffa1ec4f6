// The well-known keys a fresh registry store is seeded with, so that look-ups
// through them answer with this system's folders: the user's shell folders (from
// the XDG user directories) and the program files folder.
#pragma once
#include <string>
#include <vector>

#include "platform/RegistryStore.h"

namespace platform {

inline constexpr char kShellFoldersKey[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";
inline constexpr char kCurrentVersionKey[] = "Software\\Microsoft\\Windows\\CurrentVersion";

struct SeedValue {
  RegistryRoot root;
  std::string key;
  std::string name;
  std::string text;
};

// The text values of the per-user store (machine false) or the machine-wide store.
std::vector<SeedValue> SeedValues(bool machine);

// The XDG user directory for a name such as "DESKTOP" (XDG_DESKTOP_DIR): from
// $XDG_CONFIG_HOME/user-dirs.dirs (or ~/.config/user-dirs.dirs), else `fallback`
// under the home folder. Without a final "/".
std::string XdgUserDir(const std::string& name, const std::string& fallback);

}  // namespace platform
