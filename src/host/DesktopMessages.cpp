// The desktop's messages to the engine (see DesktopMessages.h).
//
// | notification | event (window 0 unless said) |
// |---|---|
// | SIGTERM, session manager's commit request | ShutdownEngine with "unload" and "terminate" |
// | work area of a screen changed | "system:desktop:changed" |
// | a screen added, removed, resized, or the primary one changed | "system:display:changed" |
// | the application became active or inactive | "gotfocus" / "lostfocus" while window 0's hold-off is 0 |
// | memory pressure (PSI trigger) | "system:lowmemory" for every top-level window |
//
// The signal handler only writes a byte into a pipe; the loop reads it and stops
// the engine in the ordinary way, so a script may still cancel the stop.
#include "host/DesktopMessages.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <QGuiApplication>
#include <QScreen>
#include <QSessionManager>
#include <QSocketNotifier>
#include <cstring>
#include <memory>
#include <vector>

#include "host/Shutdown.h"
#include "host/TrazIvorizWin.h"
#include "host/WindowTable.h"
#include "lang/Interpreter.h"

namespace host {

namespace {

int gSignalPipe[2] = {-1, -1};

void OnSigterm(int) {
  const int saved = errno;
  const char byte = 1;
  if (gSignalPipe[1] >= 0) {
    const ssize_t written = ::write(gSignalPipe[1], &byte, 1);  // a full pipe has a stop pending already
    (void)written;
  }
  errno = saved;
}

struct DesktopMessagesState : lang::SubsystemState {
  std::unique_ptr<QObject> context;  // owns the connections and notifiers
  int pressureFd = -1;
  bool signalInstalled = false;
  struct sigaction previous {};

  ~DesktopMessagesState() override {
    context.reset();
    if (signalInstalled) {
      ::sigaction(SIGTERM, &previous, nullptr);
      for (int& fd : gSignalPipe) {
        if (fd >= 0) ::close(fd);
        fd = -1;
      }
    }
    if (pressureFd >= 0) ::close(pressureFd);
  }
};

void RaiseForWindowZero(lang::Engine& engine, const char* name) { lang::FireEvent(engine, name, false, 0, false); }

void WatchScreen(lang::Engine& engine, QObject* context, QScreen* screen) {
  lang::Engine* e = &engine;
  QObject::connect(screen, &QScreen::availableGeometryChanged, context,
                   [e] { RaiseForWindowZero(*e, "system:desktop:changed"); });
  QObject::connect(screen, &QScreen::geometryChanged, context,
                   [e] { RaiseForWindowZero(*e, "system:display:changed"); });
}

void ApplicationStateChanged(lang::Engine& engine, Qt::ApplicationState state) {
  WindowTable& windows = Windows(engine);
  if (!windows.Exists(0) || windows.at(0).form->focusHoldOff() != 0) return;
  if (state == Qt::ApplicationActive) RaiseForWindowZero(engine, "gotfocus");
  if (state == Qt::ApplicationInactive) RaiseForWindowZero(engine, "lostfocus");
}

void LowMemory(lang::Engine& engine) {
  WindowTable& windows = Windows(engine);
  for (int index = 0; index < windows.countBound && index < WindowTable::kSlots; ++index)
    if (windows.Exists(index) && windows.at(index).form->isWindow())
      lang::FireEvent(engine, "system:lowmemory", false, index, false);
}

bool InstallSignal(DesktopMessagesState& state, lang::Engine& engine) {
  if (gSignalPipe[0] >= 0 || ::pipe2(gSignalPipe, O_CLOEXEC | O_NONBLOCK) != 0) return false;
  struct sigaction action {};
  action.sa_handler = OnSigterm;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  if (::sigaction(SIGTERM, &action, &state.previous) != 0) return false;
  state.signalInstalled = true;
  auto* notifier = new QSocketNotifier(gSignalPipe[0], QSocketNotifier::Read, state.context.get());
  lang::Engine* e = &engine;
  QObject::connect(notifier, &QSocketNotifier::activated, [e] {
    char bytes[16];
    while (::read(gSignalPipe[0], bytes, sizeof bytes) > 0) {
    }
    ShutdownEngine(*e, true);
  });
  return true;
}

}  // namespace

int OpenMemoryPressureTrigger(const char* path) {
  const int fd = ::open(path, O_RDWR | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return -1;
  static const char kTrigger[] = "some 150000 2000000";
  if (::write(fd, kTrigger, std::strlen(kTrigger) + 1) < 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

void InstallDesktopMessages(lang::Engine& engine) {
  DesktopMessagesState& state = engine.State<DesktopMessagesState>();
  auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
  if (state.context || !app) return;
  state.context = std::make_unique<QObject>();
  QObject* context = state.context.get();
  lang::Engine* e = &engine;

  InstallSignal(state, engine);
  // The desktop asks before the session ends; the answer is always yes (nothing is
  // cancelled), as the engine's own stop decides for itself.
  QObject::connect(app, &QGuiApplication::commitDataRequest, context,
                   [e](QSessionManager&) { ShutdownEngine(*e, true); });

  for (QScreen* screen : QGuiApplication::screens()) WatchScreen(engine, context, screen);
  QObject::connect(app, &QGuiApplication::screenAdded, context, [e, context](QScreen* screen) {
    WatchScreen(*e, context, screen);
    RaiseForWindowZero(*e, "system:display:changed");
  });
  QObject::connect(app, &QGuiApplication::screenRemoved, context,
                   [e] { RaiseForWindowZero(*e, "system:display:changed"); });
  QObject::connect(app, &QGuiApplication::primaryScreenChanged, context,
                   [e] { RaiseForWindowZero(*e, "system:display:changed"); });
  QObject::connect(app, &QGuiApplication::applicationStateChanged, context,
                   [e](Qt::ApplicationState s) { ApplicationStateChanged(*e, s); });

  state.pressureFd = OpenMemoryPressureTrigger();
  if (state.pressureFd >= 0) {
    auto* notifier = new QSocketNotifier(state.pressureFd, QSocketNotifier::Exception, context);
    QObject::connect(notifier, &QSocketNotifier::activated, [e] { LowMemory(*e); });
  }
}

}  // namespace host
