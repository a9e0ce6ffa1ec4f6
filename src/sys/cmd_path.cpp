// The path command: where things are (the working folder, the engine's temporary
// folder, the package's folder, shell folders, program files, the system folders),
// each a folder ending with "/" followed directly by the file or sub-path a
// parameter gives. Only the engine's temporary folder is ever created.
#include <cstdlib>
#include <string>
#include <string_view>

#include "lang/CommandTable.h"
#include "lang/Engine.h"
#include "lang/Interpreter.h"
#include "lang/Params.h"
#include "package/Package.h"
#include "package/WorkingFolder.h"
#include "sys/SettingsCommands.h"
#include "sys/ShellFolders.h"

namespace sys {

using lang::Engine;
using lang::Result;

namespace {

// Shell folder names a word 2 may be any piece of.
constexpr std::string_view kShellFolderWords =
    "desktop-favorites-programs-recent-startmenu-startup-cookies-history-personal";
// This system's counterparts of the Windows system folder and the Windows folder.
constexpr char kSystemFolder[] = "/usr/bin/";
constexpr char kWindowsFolder[] = "/usr/";

Result Rsc(Engine& e) { return package::State(e).workingFolder + Param(e, 1); }

Result Temp(Engine& e) {
  std::string root = package::State(e).TempRoot();
  package::EnsureTempRoot(root);
  return root + Param(e, 1);
}

// The package's folder as an absolute path: a relative package path is taken from
// the folder the engine was started in ($PWD), since the engine has since moved
// into its working folder.
Result App(Engine& e) {
  std::string path = package::NormalizePath(package::State(e).runningPackagePath);
  size_t slash = path.rfind('/');
  std::string folder = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
  if (folder.empty() || folder[0] != '/') {
    const char* start = std::getenv("PWD");
    std::string base = start && start[0] == '/' ? start : "/";
    if (base.back() != '/') base += '/';
    folder = base + folder;
  }
  return folder + Param(e, 1);
}

Result StartMenu(Engine& e) { return ShellFolderPath("Start Menu", Param(e, 1)); }
Result Other(Engine& e) { return ShellFolderPath(Param(e, 1), Param(e, 2)); }
Result ProgramFiles(Engine& e) { return ProgramFilesPath(Param(e, 1)); }
Result SystemFolder(Engine& e) { return kSystemFolder + Param(e, 1); }
Result WindowsFolder(Engine& e) { return kWindowsFolder + Param(e, 1); }

constexpr lang::SubCommand kPathWords[] = {
    {"rsc", Rsc},
    {"temp", Temp},
    {"app", App},
    {"startmenu", StartMenu},
    {"other", Other},
    {"programfiles", ProgramFiles},
    {"system", SystemFolder},
    {"windows", WindowsFolder},
};

// The exact words first; then any piece of the shell folder list names a shell
// folder by itself (none of the later exact words is such a piece, so the order of
// the rows is kept); anything else is a user function.
Result PathCommand(Engine& e) {
  std::string_view word = e.record.word(2);
  for (const lang::SubCommand& row : kPathWords)
    if (word == row.word) return row.handler(e);
  if (kShellFolderWords.find(word) != std::string_view::npos) return ShellFolderPath(std::string(word), Param(e, 1));
  return lang::UserFunctionFallback(e);
}

}  // namespace

void OpenPath(lang::Engine& engine) { engine.commands.Add("path", PathCommand); }

}  // namespace sys
