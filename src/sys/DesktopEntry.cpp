// Desktop-entry launcher text (see DesktopEntry.h).
#include "sys/DesktopEntry.h"

#include <string_view>

#include "lang/TextOps.h"

namespace sys {

namespace {

// One word of an Exec line: quoted when it holds a reserved character, with '"',
// '`', '$' and '\' escaped inside the quotes; '%' doubled, as field codes use it.
std::string ExecWord(std::string_view word) {
  constexpr std::string_view kReserved = " \t\n\"'\\><~|&;$*?#()`";
  std::string quoted;
  const bool needsQuotes = word.empty() || word.find_first_of(kReserved) != std::string_view::npos;
  if (needsQuotes) quoted.push_back('"');
  for (char c : word) {
    if (needsQuotes && (c == '"' || c == '`' || c == '$' || c == '\\')) quoted.push_back('\\');
    if (c == '%') quoted.push_back('%');
    quoted.push_back(c);
  }
  if (needsQuotes) quoted.push_back('"');
  return quoted;
}

// A line of one key: control characters other than the escaped ones are dropped.
std::string Line(std::string_view key, std::string_view value) {
  std::string clean;
  for (char c : value)
    if (static_cast<unsigned char>(c) >= 0x20 || c == '\n' || c == '\t' || c == '\r') clean.push_back(c);
  return std::string(key) + "=" + DesktopEntryValue(clean) + "\n";
}

}  // namespace

std::string DesktopEntryValue(std::string_view text, bool exec) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      case '%': out += exec ? "%%" : "%"; break;
      default: out.push_back(c);
    }
  }
  return out;
}

std::string DesktopEntryText(const Launcher& launcher) {
  std::string exec = ExecWord(launcher.target);
  for (const std::string& argument : launcher.arguments) exec += " " + ExecWord(argument);
  std::string text = "[Desktop Entry]\nType=Application\n";
  text += Line("Name", launcher.name.empty() ? launcher.target : launcher.name);
  text += Line("Exec", exec);
  if (!launcher.comment.empty()) text += Line("Comment", launcher.comment);
  if (!launcher.icon.empty()) text += Line("Icon", launcher.icon);
  text += "Terminal=false\n";
  return text;
}

std::string LauncherPath(const std::string& linkPath) {
  const std::string lower = lang::AsciiLower(linkPath);
  if (lower.size() >= 4 && lower.compare(lower.size() - 4, 4, ".lnk") == 0) return linkPath + ".desktop";
  return linkPath;
}

}  // namespace sys
