// The entry of an installed application in the list of installed programs: the
// registry key kUninstallKey + "\" + name under HKEY_LOCAL_MACHINE, and a
// freedesktop menu entry "Uninstall <name>" in the user's applications folder that
// runs the uninstall command.
#pragma once
#include <string>

#include "lang/Engine.h"

namespace sys {

struct UninstallFields {
  std::string name;         // DisplayName, and the key's name
  std::string command;      // UninstallString
  std::string location;     // InstallLocation
  std::string publisher;    // Publisher
  std::string link;         // HelpLink and URLInfoAbout
  std::string icon;         // DisplayIcon
};

inline constexpr char kUninstallKey[] = "\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall";

// Writes the entry (each value only when its field is not empty). Nothing happens
// for an empty name; a store the user may not change is skipped silently.
void CreateUninstallEntry(const UninstallFields& fields);
// Deletes the key with its sub-keys and the menu entry; nothing for an empty name.
void RemoveUninstallEntry(const std::string& name);

// The menu entry's file: $XDG_DATA_HOME (or ~/.local/share) + "/applications/
// dedozeved-uninstall-" + the name with every byte other than letters, digits,
// ".", "_" and "-" replaced by "_" + ".desktop".
std::string UninstallDesktopFile(const std::string& name);

// The app command's "uninstall" sub-command: word 3 "create" (p1 name, p2 command,
// p3 install folder, p4 publisher, p5 help link, p6 icon) or "remove" (p1 name);
// another word 3 goes to the user-function fallback.
lang::Result AppUninstall(lang::Engine& engine);

}  // namespace sys
