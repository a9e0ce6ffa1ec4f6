// The app command: the running application as a whole (icon, title, minimize and
// restore, closing the engine, facts about the package, the command line, starting
// another engine, instance counts).
#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <QIcon>

#include "host/EngineUtilities.h"
#include "host/HostState.h"
#include "host/IdleLoop.h"
#include "host/TrazIvorizWin.h"
#include "host/Shutdown.h"
#include "host/WindowTable.h"
#include "lang/CommandTable.h"
#include "lang/Evaluator.h"
#include "lang/Interpreter.h"
#include "lang/Params.h"
#include "sys/Shell.h"
#include "sys/SysCommands.h"
#include "sys/UninstallEntry.h"

namespace sys {

using lang::Engine;
using lang::Result;

namespace {

constexpr int kMaxParams = 12;
constexpr size_t kMaxExecuteText = 64000;

// Every top-level script window.
template <typename Action>
void ForEachTopLevel(Engine& e, Action action) {
  host::WindowTable& windows = host::Windows(e);
  for (int index = 0; index < windows.countBound; ++index)
    if (windows.Exists(index) && windows.at(index).form->isWindow()) action(*windows.at(index).form);
}

Result Booster(Engine& e) {
  host::HostState& h = host::State(e);
  h.booster = lang::FlagParam(e, 1);
  if (h.booster && h.idle) h.idle->MyIdleHandler();
  return std::nullopt;
}

Result Icon(Engine& e) {
  if (std::optional<QIcon> icon = host::LoadIconFile(e, Param(e, 1))) QApplication::setWindowIcon(*icon);
  return std::nullopt;
}

Result Minimize(Engine& e) {
  ForEachTopLevel(e, [](QWidget& form) { form.showMinimized(); });
  return std::nullopt;
}

Result Restore(Engine& e) {
  ForEachTopLevel(e, [](QWidget& form) {
    if (form.isMinimized()) form.showNormal();
  });
  return std::nullopt;
}

// The running handler stops after this statement only when the engine really
// stops: an "unload" or "terminate" handler that cancelled the close leaves the
// interpreter running normally.
Result Close(Engine& e) {
  host::State(e).keepWorkingFolder = lang::FlagParam(e, 1);
  host::ShutdownEngine(e, true);
  if (e.state.terminating) e.state.stopAfterLine = true;
  return std::nullopt;
}

Result Title(Engine& e) {
  host::HostState& h = host::State(e);
  if (!Given(e, 1)) return h.title;
  h.title = Param(e, 1);
  QString title = QString::fromLocal8Bit(h.title.c_str());
  QApplication::setApplicationDisplayName(title);
  ForEachTopLevel(e, [&title](QWidget& form) { form.setWindowTitle(title); });
  return std::nullopt;
}

Result FileName(Engine& e) { return host::State(e).packagePathCopy; }
Result Name(Engine& e) { return host::State(e).packageBaseName; }
Result FamilyId(Engine& e) { return host::State(e).familyId; }
Result Version(Engine& e) { return host::State(e).objectVersion; }

Result GetParam(Engine& e) {
  int n = lang::IntParam(e, 1, 1);
  const std::vector<std::string>& arguments = host::State(e).arguments;
  if (n < 1 || n > kMaxParams || static_cast<size_t>(n + 1) >= arguments.size()) return std::string();
  return arguments[static_cast<size_t>(n + 1)];
}

// Starts another engine with p1..p12 as its arguments, followed by one empty
// argument, as the quoted parameter text of the engine's launcher gives them.
Result Execute(Engine& e) {
  std::vector<std::string> arguments;
  size_t total = 0;
  for (int n = 1; n <= kMaxParams; ++n) {
    total += Param(e, n).size();
    if (total >= kMaxExecuteText) break;
    arguments.push_back(Param(e, n));
  }
  arguments.emplace_back();
  char self[4096];
  ssize_t length = ::readlink("/proc/self/exe", self, sizeof self - 1);
  std::string engine = length > 0 ? std::string(self, static_cast<size_t>(length)) : "razivoriz";
  return lang::IntegerText(ShellOpen(engine, arguments, std::string()));
}

Result CancelClose(Engine& e) {
  host::State(e).cancelClose = lang::FlagParam(e, 1);
  return std::nullopt;
}

Result CountInstances(Engine& e) {
  std::string id = Given(e, 1) ? Param(e, 1) : host::State(e).packageId;
  return lang::IntegerText(host::CountInstances(std::string(host::kSemaphoreName) + id));
}

constexpr lang::SubCommand kAppWords[] = {
    {"booster", Booster},   {"icon", Icon},         {"minimize", Minimize},
    {"restore", Restore},   {"close", Close},       {"title", Title},
    {"filename", FileName}, {"name", Name},         {"familyid", FamilyId},
    {"version", Version},   {"getparam", GetParam}, {"execute", Execute},
    {"cancelclose", CancelClose}, {"countinstances", CountInstances},
    {"uninstall", AppUninstall},
};

Result AppCommand(Engine& e) { return lang::DispatchSubCommand(e, kAppWords, 2); }

}  // namespace

void OpenApp(lang::Engine& engine) { engine.commands.Add("app", AppCommand); }

}  // namespace sys
