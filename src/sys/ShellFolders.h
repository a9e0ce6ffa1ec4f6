// Where the user's shell folders and the program files folder are, read through
// the well-known keys of the registry store (seeded with this system's folders).
#pragma once
#include <string>

namespace sys {

// The text value `name` (any letter case) of HKEY_CURRENT_USER
// "Software\Microsoft\Windows\CurrentVersion\Explorer\Shell Folders", then "/" and
// `suffix`; an absent value gives "/" and the suffix; empty when the key cannot be
// opened.
std::string ShellFolderPath(const std::string& name, const std::string& suffix);

// The same with HKEY_LOCAL_MACHINE "Software\Microsoft\Windows\CurrentVersion" and
// the value "ProgramFilesDir".
std::string ProgramFilesPath(const std::string& suffix);

}  // namespace sys
