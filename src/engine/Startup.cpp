// Start-up, the message loop and the exit sequence of the engine.
#include "engine/Startup.h"

#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <QCursor>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <memory>

#include "engine/Libraries.h"
#include "host/EngineUtilities.h"
#include "host/HostState.h"
#include "host/IdleLoop.h"
#include "host/PackagePath.h"
#include "host/QelTimer.h"
#include "host/QtHost.h"
#include "host/RunningPackage.h"
#include "host/TrazIvorizWin.h"
#include "host/Shutdown.h"
#include "host/WindowTable.h"
#include "lang/Interpreter.h"
#include "lang/Script.h"
#include "package/MergeFiles.h"
#include "platform/Clock.h"

namespace engine {

// Start-up drives the host room (its state, form, loop and timers) step by step.
using namespace host;

namespace {

std::string OwnExecutable(const char* argv0) {
  char path[4096];
  ssize_t length = ::readlink("/proc/self/exe", path, sizeof path - 1);
  if (length > 0) return std::string(path, static_cast<size_t>(length));
  return argv0 ? argv0 : "";
}

bool FileExists(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0;
}

// Compiled files store every byte complemented, CR and LF included.
constexpr char kComplementedLineBreak[] = {static_cast<char>(~'\r'), static_cast<char>(~'\n')};

// Ends a compiled script file with a line break when it has none, so that a
// library appended to it starts on a line of its own rather than continuing the
// script's last line. False when the file cannot be read or extended.
bool EndWithLineBreak(const std::string& path) {
  std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary | std::ios::ate);
  if (!file) return false;
  std::streamoff size = file.tellg();
  if (size <= 0) return true;
  file.seekg(size - 1);
  char last = 0;
  file.get(last);
  if (last == kComplementedLineBreak[0] || last == kComplementedLineBreak[1]) return true;
  file.seekp(size);
  file.write(kComplementedLineBreak, sizeof kComplementedLineBreak);
  return static_cast<bool>(file);
}

// Assembles and loads the main script; the names of the merged parts go to `parts`.
bool LoadMainScript(lang::Engine& engine, const std::string& folder, std::vector<std::string>& parts,
                    std::string& error) {
  std::string mainFile = folder + "identity.tesk";
  parts = {"identity"};
  for (const char* library : {"_identity", "_identity2"}) {
    std::string file = folder + library + ".lib";
    if (!FileExists(file)) continue;
    EndWithLineBreak(mainFile);
    if (package::MergeFiles(engine, mainFile, file, mainFile)) parts.push_back(library);
  }
  return lang::LoadScriptFile(engine.script, mainFile, &error);
}

// Starts the engine again in this process, on the same package with "/norestart":
// whoever started the engine waits for the retry and gets its exit status. The
// registrations end first (their files are closed on exec anyway). Returns only
// when the engine cannot be started again.
void RestartWithoutRetry(HostState& host, const std::string& ownPath) {
  host.registrations.clear();
  std::string package = host.packagePathCopy, noRestart = "/norestart";
  std::string self = ownPath;
  char* argv[] = {self.data(), package.data(), noRestart.data(), nullptr};
  std::fflush(nullptr);
  ::execv(self.c_str(), argv);
  std::fprintf(stderr, "razivoriz: cannot start %s again: %s\n", self.c_str(), std::strerror(errno));
}

constexpr char kNoPrivateFolderMessage[] =
    "No private temporary folder for the package: set XDG_RUNTIME_DIR or TMPDIR to a folder of your own.";

// The window flags of the main window follow the hidden and show-in-taskbar
// settings; CreateScriptWindow applies them.
void RunLoop(lang::Engine& engine) {
  HostState& host = State(engine);
  if (engine.state.terminating) return;
  host.title.clear();
  TrazIvorizWin* main = CreateScriptWindow(engine, 0);
  if (!host.hidden) {
    main->show();
    if (QGuiApplication::overrideCursor()) QGuiApplication::restoreOverrideCursor();
  }
  if (host.poll) host.poll->Ensure();
  if (!engine.state.terminating) QApplication::exec();
}

}  // namespace

void ChooseDisplayPlatform() {
  const char* chosen = std::getenv("QT_QPA_PLATFORM");
  if (chosen && *chosen) return;
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  const char* x11 = std::getenv("DISPLAY");
  const bool hasWayland = wayland && *wayland, hasX11 = x11 && *x11;
  if (!hasWayland && !hasX11) {
    // Without any display the toolkit would abort before the engine could say a
    // word; the engine runs without one instead, as it does under test.
    std::fprintf(stderr, "razivoriz: no display (DISPLAY and WAYLAND_DISPLAY are not set): running without one\n");
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    return;
  }
  if (!hasWayland) return;
  if (hasX11) {
    ::setenv("QT_QPA_PLATFORM", "xcb", 1);
  } else {
    std::fprintf(stderr,
                 "razivoriz: this Wayland session offers no XWayland; windows cannot place "
                 "themselves and will appear where the compositor puts them\n");
  }
}

int RunEngine(int argc, char** argv) {
  if (WantsUsage(std::vector<std::string>(argv, argv + argc))) {
    std::fputs(kUsageText, stdout);
    return 0;
  }
  ChooseDisplayPlatform();
  // The browser plugin, loaded later, draws pages with contexts shared with the
  // application's: they must be asked for before the application exists.
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  QApplication application(argc, argv);
  QApplication::setQuitOnLastWindowClosed(false);

  lang::Engine engine;
  QtHost qtHost(&engine);
  engine.setHost(&qtHost);
  OpenLibraries(engine);
  HostState& host = State(engine);
  for (int i = 0; i < argc; ++i) host.arguments.emplace_back(argv[i]);
  IdleLoop idle(engine);
  QelTimer poll(engine);
  host.idle = &idle;
  host.poll = &poll;

  // 1-3: hand cursor, random seed, the engine's own registration.
  QGuiApplication::setOverrideCursor(Qt::PointingHandCursor);
  engine.random.Seed(static_cast<uint64_t>(std::time(nullptr)));
  platform::InstanceRegistry registry;
  registry.RemoveEnded();  // what engines that were killed left behind
  if (auto registration = registry.Register(kSemaphoreName)) host.registrations.push_back(std::move(registration));

  // 7-8: the package path and the three early exits.
  std::string ownPath = OwnExecutable(argc > 0 ? argv[0] : nullptr);
  host.packagePath = ResolvePackagePath(host.arguments, ownPath);
  std::string early = EarlyExitMessage(host.packagePath);
  if (!early.empty()) {
    EngineWarning(engine, early);
    return EarlyExitStatus(host.packagePath);
  }

  // 9-10: open the package into a new working folder, or restart once.
  host.packageBaseName = PackageBaseName(host.packagePath);
  host.packagePathCopy = host.packagePath;
  switch (OpenRunningPackage(engine)) {
    case OpenOutcome::kOpened:
      break;
    case OpenOutcome::kNoPrivateFolder: {
      std::string message = kNoPrivateFolderMessage;
      EngineWarning(engine, message);
      return kExitNoPrivateFolder;
    }
    case OpenOutcome::kUnreadable: {
      if (!WantsNoRestart(host.arguments)) RestartWithoutRetry(host, ownPath);
      std::string message = "Cannot open this package : " + host.packagePath;
      EngineWarning(engine, message);
      return kExitUnreadable;
    }
  }
  if (::chdir(host.workingFolder.c_str()) != 0)
    std::fprintf(stderr, "razivoriz: cannot enter the working folder %s\n", host.workingFolder.c_str());
  host.keepWorkingFolder = false;

  // 12: assemble and load the main script.
  std::vector<std::string> parts;
  std::string loadError;
  int status = 0;
  if (LoadMainScript(engine, host.workingFolder, parts, loadError)) {
    qtHost.lineMap = ReadLineMaps(host.workingFolder, parts, engine.script.lineCount());

    // 13-14: the clocks of the time command, then the two start-up events.
    host.startCounter = platform::PerformanceCounter();
    host.counterFrequency = platform::kCounterFrequency;
    lang::FireEvent(engine, "_initialize", true, 0, false);
    lang::FireEvent(engine, "initialize", true, 0, false);

    // 15-17: window 0 and the message loop.
    idle.Install();
    RunLoop(engine);
  } else {
    status = kExitNoScript;
    if (loadError.empty()) loadError = "The main script cannot be loaded.";
    std::fprintf(stderr, "razivoriz: %s\n", loadError.c_str());
    if (FileExists(host.workingFolder + "identity.tesk")) EngineWarning(engine, loadError);
    ShutdownEngine(engine, false);
  }

  // Exit sequence.
  if (!host.shutdownDone) ShutdownEngine(engine, true);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  engine.script.Clear();
  engine.queue.clear();
  RemoveWorkingFolder(engine);
  host.registrations.clear();
  host.idle = nullptr;
  host.poll = nullptr;
  return status;
}

}  // namespace engine
