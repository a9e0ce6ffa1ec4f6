// The shortcut command: "shortcut" "create" writes a launcher file that starts a
// program (a freedesktop desktop entry, made executable as desktops ask of
// launchers they trust). Any other word 2 goes to the user-function fallback.
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

#include "lang/CommandTable.h"
#include "lang/Interpreter.h"
#include "lang/Params.h"
#include "lang/TextOps.h"
#include "package/ScriptPath.h"
#include "sys/DesktopEntry.h"
#include "sys/Shell.h"
#include "sys/SysCommands.h"

namespace sys {

using lang::Engine;
using lang::Result;

namespace {

// The name a launcher shows: the link file's name without its folder and its
// ".lnk" / ".desktop" endings.
std::string LauncherName(const std::string& linkPath) {
  std::string name = linkPath.substr(linkPath.rfind('/') + 1);
  for (std::string_view ending : {".desktop", ".lnk"}) {
    if (name.size() > ending.size() && lang::AsciiLower(name).ends_with(ending)) name.resize(name.size() - ending.size());
  }
  return name;
}

// p1 link file, p2 target, p3 description, p4 icon file, p5 arguments. The result
// is empty; a file that cannot be written is told to the author on standard error.
Result Create(Engine& e) {
  const std::string path = LauncherPath(package::PathParam(e, 1));
  Launcher launcher;
  launcher.name = LauncherName(path);
  launcher.target = package::PathParam(e, 2);
  launcher.comment = lang::Param(e, 3);
  if (lang::Given(e, 4)) launcher.icon = package::PathParam(e, 4);
  launcher.arguments = SplitParameters(lang::Param(e, 5));
  // Written beside the file and renamed over it, so a launcher is never half there.
  const std::string partial = path + ".part";
  {
    std::ofstream out(partial, std::ios::binary | std::ios::trunc);
    out << DesktopEntryText(launcher);
    out.close();
    if (!out) {
      const int error = errno;
      std::remove(partial.c_str());
      lang::ReportScriptNote(e, "Cannot create the shortcut " + path, std::strerror(error));
      return std::string();
    }
  }
  if (::chmod(partial.c_str(), 0755) != 0 || std::rename(partial.c_str(), path.c_str()) != 0) {
    const int error = errno;
    std::remove(partial.c_str());
    lang::ReportScriptNote(e, "Cannot create the shortcut " + path, std::strerror(error));
  }
  return std::string();
}

constexpr lang::SubCommand kShortcutWords[] = {
    {"create", Create},  // a launcher file for a program
};

Result ShortcutCommand(Engine& e) { return lang::DispatchSubCommand(e, kShortcutWords, 2); }

}  // namespace

void OpenShortcut(lang::Engine& engine) { engine.commands.Add("shortcut", ShortcutCommand, kShortcutWords, 2); }

}  // namespace sys
