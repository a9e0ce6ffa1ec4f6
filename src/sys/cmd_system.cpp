// The system command: engine instances and version, error codes and texts, memory,
// libraries, priority, message processing, the desktop shell, the computer and
// user names, message boxes and the process settings whose words begin with "_".
#include <QApplication>
#include <QScreen>

#include "host/EngineUtilities.h"
#include "host/HostState.h"
#include "host/WindowTable.h"
#include "lang/CommandTable.h"
#include "lang/Evaluator.h"
#include "lang/Params.h"
#include "package/PackageFormat.h"
#include "platform/SystemInfo.h"
#include "sys/Shell.h"
#include "sys/SysCommands.h"

namespace sys {

using lang::Engine;
using lang::Result;

namespace {

// Upper bound on the stored object version text. Because substr stops at the end of the string, a
// shorter text is kept whole and an empty one stays empty.
constexpr size_t kObjectVersionMax = 19;
constexpr size_t kComputerNameBuffer = 16;

// Empty optional: handlers that only act, such as priority, doevents, beep or the "_" settings,
// give no value rather than an empty text.
Result Nothing() { return std::nullopt; }

// "razivoriz" and "winapi" take a third word.
Result CountEngines(Engine& e) { return lang::IntegerText(host::CountInstances(host::kSemaphoreName)); }
Result EngineVersion(Engine& e) { return std::string(host::kEngineVersion); }
constexpr lang::SubCommand kRazivorizWords[] = {{"countinstances", CountEngines}, {"version", EngineVersion}};
// Word 2 has already picked this row. Word 3 chooses between the number of instances counted under
// host::kSemaphoreName and the version text.
Result Razivoriz(Engine& e) { return lang::DispatchSubCommand(e, kRazivorizWords, 3); }

Result LastErrorCode(Engine& e) { return lang::IntegerText(platform::LastErrorCode()); }
// The current last error code is read first and serves as the default of p1, so with no p1 the
// text describes that code.
Result ErrorMessage(Engine& e) {
  int current = platform::LastErrorCode();
  return platform::ErrorMessage(lang::IntParam(e, 1, current));
}
constexpr lang::SubCommand kWinapiWords[] = {{"lasterror", LastErrorCode}, {"errormsg", ErrorMessage}};
Result Winapi(Engine& e) { return lang::DispatchSubCommand(e, kWinapiWords, 3); }

Result IgnoreCriticalErrors(Engine& e) { return Nothing(); }  // no such error mode here

// Three numbers joined by "^^": load percentage, total KiB and available KiB. For example, 42,
// 8000000 and 3500000 give "42^^8000000^^3500000".
Result MemoryInfo(Engine& e) {
  platform::MemoryStatus status;
  platform::ReadMemoryStatus(status);
  return lang::IntegerText(status.loadPercent) + "^^" + std::to_string(status.totalKiB) + "^^" +
         std::to_string(status.availableKiB);
}

Result LoadLibrary(Engine& e) { return lang::FlagText(platform::LoadLibrary(Param(e, 1))); }

Result LastError(Engine& e) { return e.state.lastError; }

// Only the exact words high, normal and low change the thread priority. Any other word, or none,
// leaves it as it was, and at most one of the three tests can match.
Result Priority(Engine& e) {
  const std::string& level = Param(e, 1);
  if (level == "high") platform::SetThreadPriority(platform::ThreadPriority::kHigh);
  if (level == "normal") platform::SetThreadPriority(platform::ThreadPriority::kNormal);
  if (level == "low") platform::SetThreadPriority(platform::ThreadPriority::kLow);
  return Nothing();
}

// Lets queued events run in the middle of a statement, then gives no value.
Result DoEvents(Engine& e) {
  host::ProcessPendingMessages();
  return Nothing();
}

Result Beep(Engine& e) {
  QApplication::beep();
  return Nothing();
}

// Reports whatever platformId the host state holds; after "os" has run, that is 2.
Result Platform(Engine& e) { return lang::IntegerText(host::State(e).platformId); }

// No Windows version applies to this system: the name stays "unknown" (the platform
// stays the NT family).
Result OsName(Engine& e) {
  host::State(e).platformId = 2;
  return std::string("unknown");
}

Result Language(Engine& e) { return host::LanguageName(); }

// p2 is split into separate arguments before the call; p1 and p3 go to ShellOpen as given. The
// result is ShellOpen's number as text.
Result Execute(Engine& e) {
  return lang::IntegerText(ShellOpen(Param(e, 1), SplitParameters(Param(e, 2)), Param(e, 3)));
}

Result Print(Engine& e) {
  ShellPrint(Param(e, 1));
  return Nothing();
}

Result Explore(Engine& e) {
  ShellExplore(Param(e, 1));
  return Nothing();
}

// Colour depth of the primary screen in bits per pixel, or 0 when there is no screen.
Result Colors(Engine& e) {
  QScreen* screen = QGuiApplication::primaryScreen();
  return lang::IntegerText(screen ? screen->depth() : 0);
}

Result ComputerName(Engine& e) { return platform::ComputerName(kComputerNameBuffer); }
Result UserName(Engine& e) { return platform::UserName(); }

// Only records the flag in the host state; nothing in this file acts on it.
Result ShowInTaskbar(Engine& e) {
  host::State(e).showInTaskbar = lang::FlagParam(e, 1);
  return Nothing();
}

// Only records the flag in the host state, in the same way as "_showintaskbar".
Result Hidden(Engine& e) {
  host::State(e).hidden = lang::FlagParam(e, 1);
  return Nothing();
}

// The word is accepted and ignored; no parameter is read.
Result DebugMode(Engine& e) { return Nothing(); }

// A longer text keeps its first 19 characters.
Result ObjectVersion(Engine& e) {
  host::State(e).objectVersion = Param(e, 1).substr(0, kObjectVersionMax);
  return Nothing();
}

// Two digits, four capitals, four digits, four capitals, two digits, from the
// engine's generator (the one working folder names use).
Result UniqueId(Engine& e) { return package::MakeUniqueId(e.random); }

// p1 goes to the engine's warning output, and the statement gives no value.
Result Message(Engine& e) {
  std::string text = Param(e, 1);
  host::EngineWarning(e, text);
  return Nothing();
}

// Builds message-box flags from p3 (buttons), p4 (default button), p5 (icon), p7 (modality), and
// p8, p9 and p10, each of which counts only when it is 1. A number that no case lists adds
// nothing. For example, p3=3, p4=2 and p5=2 give kYesNo|kDefault2|kIconQuestion, and all zeros
// give 0.
unsigned DialogStyle(Engine& e) {
  namespace box = host::box;
  unsigned style = 0;
  switch (lang::IntParam(e, 3)) {
    case 1: style |= box::kOkCancel; break;
    case 2: style |= box::kRetryCancel; break;
    case 3: style |= box::kYesNo; break;
    case 4: style |= box::kYesNoCancel; break;
    case 5: style |= box::kAbortRetryIgnore; break;
    default: break;
  }
  switch (lang::IntParam(e, 4)) {
    case 2: style |= box::kDefault2; break;
    case 3: style |= box::kDefault3; break;
    case 4: style |= box::kDefault4; break;
    default: break;
  }
  switch (lang::IntParam(e, 5)) {
    // Several icon numbers share one flag: 1 and 4 warn, 3 and 5 inform, and 6 to 8 stop.
    case 1: case 4: style |= box::kIconWarning; break;
    case 2: style |= box::kIconQuestion; break;
    case 3: case 5: style |= box::kIconInformation; break;
    case 6: case 7: case 8: style |= box::kIconStop; break;
    default: break;
  }
  switch (lang::IntParam(e, 7)) {
    case 2: style |= box::kSystemModal; break;
    case 3: style |= box::kTaskModal; break;
    default: break;
  }
  if (lang::IntParam(e, 8) == 1) style |= box::kSetForeground;
  if (lang::IntParam(e, 9) == 1) style |= box::kTopmost;
  if (lang::IntParam(e, 10) == 1) style |= box::kRightToLeft;
  return style;
}

// p6 names the owner window. p1, p2 and the built style go to ShowMessageBox, and its number comes
// back as text.
Result Dialog(Engine& e) {
  std::string text = Param(e, 2);
  int owner = host::ResolveWindowReference(e, Param(e, 6));
  return lang::IntegerText(host::ShowMessageBox(e, Param(e, 1), text, DialogStyle(e), owner));
}

// Word 2 must match a row exactly, including the spelling "plateform". Rows beginning with "_" are
// the process settings.
constexpr lang::SubCommand kSystemWords[] = {
    {"razivoriz", Razivoriz},
    {"ignorecriticalerrors", IgnoreCriticalErrors},
    {"winapi", Winapi},
    {"getmemoryinfo", MemoryInfo},
    {"loadlibrary", LoadLibrary},
    {"lasterror", LastError},
    {"priority", Priority},
    {"doevents", DoEvents},
    {"beep", Beep},
    {"plateform", Platform},
    {"os", OsName},
    {"language", Language},
    {"execute", Execute},
    {"print", Print},
    {"explore", Explore},
    {"getcolors", Colors},
    {"getcomputername", ComputerName},
    {"getusername", UserName},
    {"_showintaskbar", ShowInTaskbar},
    {"_hidden", Hidden},
    {"_debugmode", DebugMode},
    {"_objectversion", ObjectVersion},
    {"createuniqueid", UniqueId},
    {"message", Message},
    {"dialog", Dialog},
};

Result SystemCommand(Engine& e) { return lang::DispatchSubCommand(e, kSystemWords, 2); }

}  // namespace

// Registers the "system" command; the dispatch above handles all of its words.
void OpenSystem(lang::Engine& engine) { engine.commands.Add("system", SystemCommand); }

}  // namespace sys
