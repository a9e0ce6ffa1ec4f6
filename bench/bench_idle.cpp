// Idle cost of the engine: ten shown script windows with the idle processing and
// the pointer poll installed, the script at rest, against ten plain Qt windows in
// the same run, both without a display. Reports the processor time used over the
// measured wall time. Target: under 1 % of one core.
//
// Usage: bench_idle [SECONDS]   (default 3)
#include <sys/resource.h>

#include <QApplication>
#include <QCursor>
#include <QEventLoop>
#include <QTimer>
#include <QWidget>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "engine/Libraries.h"
#include "host/HostState.h"
#include "host/IdleLoop.h"
#include "host/QelTimer.h"
#include "host/QtHost.h"
#include "host/Shutdown.h"
#include "host/TrazIvorizWin.h"
#include "host/WindowTable.h"
#include "lang/Compiler.h"

namespace {

double ProcessorSeconds() {
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// Share of one core used while the loop runs for `seconds`.
double LoadWhileIdle(double seconds) {
  QEventLoop settle;  // let the windows be shown and "load" be raised first
  QTimer::singleShot(200, &settle, &QEventLoop::quit);
  settle.exec();
  double before = ProcessorSeconds();
  auto start = std::chrono::steady_clock::now();
  QEventLoop loop;
  QTimer::singleShot(static_cast<int>(seconds * 1000), &loop, &QEventLoop::quit);
  loop.exec();
  double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  return (ProcessorSeconds() - before) / wall;
}

}  // namespace

int main(int argc, char** argv) {
  double seconds = argc > 1 ? std::atof(argv[1]) : 3.0;
  if (seconds <= 0) seconds = 3.0;
  ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QApplication application(argc, argv);
  QApplication::setQuitOnLastWindowClosed(false);

  double baseline = 0;
  {
    std::vector<std::unique_ptr<QWidget>> plain;
    for (int i = 0; i < 10; ++i) {
      plain.push_back(std::make_unique<QWidget>());
      plain.back()->setGeometry(20 + i * 60, 20, 50, 50);
      plain.back()->show();
    }
    baseline = LoadWhileIdle(seconds);
  }

  lang::Engine engine;
  host::QtHost qtHost(&engine);
  engine.setHost(&qtHost);
  engine::OpenLibraries(engine);
  lang::CompiledScript compiled;
  std::vector<lang::CompileDiagnostic> diagnostics;
  lang::CompileSourceText("event.load\ntime.chrono.start()\nevent.end\nevent.mouse:move\nevent.end\n", compiled,
                          diagnostics);
  engine.script.Load(compiled.text);
  host::IdleLoop idle(engine);
  host::QelTimer poll(engine);
  host::State(engine).idle = &idle;
  host::State(engine).poll = &poll;
  idle.Install();
  for (int index = 0; index < 10; ++index) {
    host::TrazIvorizWin* form = host::CreateScriptWindow(engine, index);
    host::WindowSlot& slot = host::Windows(engine).at(index);
    slot.positionX = static_cast<float>(20 + index * 60) * 100.0f;
    slot.positionY = 2000.0f;
    form->resize(50, 50);
    form->show();
  }
  QCursor::setPos(0, 0);
  int passesBefore = idle.passCount();
  double engineLoad = LoadWhileIdle(seconds);
  int passes = idle.passCount() - passesBefore;
  // The cursor resting on a window keeps the 5 ms pointer poll running.
  QCursor::setPos(45, 45);
  double pointerLoad = LoadWhileIdle(seconds);
  host::ShutdownEngine(engine, false);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

  std::printf("idle cost over %.1f s, ten windows (offscreen)\n", seconds);
  std::printf("  %-22s %6.2f %% of a core, %d idle passes\n", "engine", engineLoad * 100, passes);
  std::printf("  %-22s %6.2f %% of a core\n", "engine, cursor on one", pointerLoad * 100);
  std::printf("  %-22s %6.2f %% of a core\n", "plain Qt windows", baseline * 100);
  std::printf("  engine under 1 %%: %s\n", engineLoad < 0.01 ? "ok" : "MISSED");
  return 0;
}
