// Launcher files of the freedesktop desktop-entry format: what the shortcut command
// writes where the engine's original platform wrote shell links.
#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace sys {

struct Launcher {
  std::string name;                    // shown to the user
  std::string target;                  // the program or file started
  std::vector<std::string> arguments;  // passed to it, one word each
  std::string comment;                 // the description, may be empty
  std::string icon;                    // an icon file, may be empty
};

// A value of a desktop entry, escaped as the format wants (backslash, line breaks,
// tabs); `exec` also doubles "%", which the Exec key reads as a field code.
std::string DesktopEntryValue(std::string_view text, bool exec = false);

// The text of a launcher file: [Desktop Entry] with Type, Name, Exec (the target
// and arguments quoted and escaped as the format asks), Comment and Icon when given.
std::string DesktopEntryText(const Launcher& launcher);

// The file a link path becomes: a path ending in ".lnk" (any case) gets ".desktop"
// added, so desktops recognise it; other paths stay as they are.
std::string LauncherPath(const std::string& linkPath);

}  // namespace sys
