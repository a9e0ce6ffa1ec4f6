// Messages between two engines over the bus, against a plain Unix-socket ping-pong
// between two processes in the same run (both without a display):
//   - round trip of a sent numbers message ("sendmessage"), from the engine's call
//     and from a script statement in a loop;
//   - a 65000-character text transfer (start, one message per character, finish)
//     until the receiver's script has it and answers, posted from the engine's
//     calls and from a script loop of "send" statements.
// Targets: the round trip within 5x the ping-pong; the transfer under 20 ms.
//
// Usage: bench_message_bus [ROUND_TRIPS]   (default 5000)
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QEventLoop>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "engine/Libraries.h"
#include "host/ExternReceive.h"
#include "host/HostState.h"
#include "host/IdleLoop.h"
#include "host/QtHost.h"
#include "host/Shutdown.h"
#include "host/TrazIvorizWin.h"
#include "host/WindowTable.h"
#include "lang/Compiler.h"
#include "lang/Interpreter.h"
#include "lang/Variables.h"

namespace {

using Clock = std::chrono::steady_clock;

double Microseconds(Clock::duration d) { return std::chrono::duration<double, std::micro>(d).count(); }

// Processor time of this process, and of another one (kernel ticks, so only sums
// over many runs mean much), in milliseconds.
double OwnProcessorMs() {
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3 +
         static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
}

double ProcessorMsOf(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
  size_t close = text.rfind(')');
  if (close == std::string::npos) return 0;
  std::istringstream fields(text.substr(close + 2));
  std::string field;
  double ticks = 0;
  for (int n = 3; n <= 15 && fields >> field; ++n)
    if (n >= 14) ticks += std::stod(field);  // user and system time
  return ticks * 1e3 / static_cast<double>(::sysconf(_SC_CLK_TCK));
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

// Plain ping-pong: 28 bytes (one frame's header) there and back over a socket pair.
double PingPongMicroseconds(int rounds) {
  int pair[2];
  if (::socketpair(AF_UNIX, SOCK_STREAM, 0, pair) != 0) return 0;
  pid_t child = ::fork();
  if (child == 0) {
    ::close(pair[0]);
    char buffer[28];
    for (;;) {
      size_t got = 0;
      while (got < sizeof buffer) {
        ssize_t n = ::read(pair[1], buffer + got, sizeof buffer - got);
        if (n <= 0) ::_exit(0);
        got += static_cast<size_t>(n);
      }
      if (::write(pair[1], buffer, sizeof buffer) != static_cast<ssize_t>(sizeof buffer)) ::_exit(0);
    }
  }
  ::close(pair[1]);
  char buffer[28] = {};
  Clock::time_point start = Clock::now();
  for (int i = 0; i < rounds; ++i) {
    if (::write(pair[0], buffer, sizeof buffer) != static_cast<ssize_t>(sizeof buffer)) break;
    size_t got = 0;
    while (got < sizeof buffer) {
      ssize_t n = ::read(pair[0], buffer + got, sizeof buffer - got);
      if (n <= 0) break;
      got += static_cast<size_t>(n);
    }
  }
  double each = Microseconds(Clock::now() - start) / rounds;
  ::close(pair[0]);
  ::waitpid(child, nullptr, 0);
  return each;
}

// An engine with the desktop host, a script and a shown window 0 with a title.
struct BenchEngine {
  explicit BenchEngine(const std::string& source, const char* title) {
    engine.setHost(&qtHost);
    engine::OpenLibraries(engine);
    lang::CompiledScript compiled;
    std::vector<lang::CompileDiagnostic> diagnostics;
    lang::CompileSourceText(source, compiled, diagnostics);
    engine.script.Load(compiled.text);
    host::State(engine).idle = &idle;
    idle.Install();
    host::TrazIvorizWin* form = host::CreateScriptWindow(engine, 0);
    form->setWindowTitle(title);
    form->resize(10, 10);
    form->show();
  }
  ~BenchEngine() {
    host::ShutdownEngine(engine, false);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  lang::Engine engine;
  host::QtHost qtHost{&engine};
  host::IdleLoop idle{engine};
};

// The receiving engine answers every finished text with its length and a 7.
constexpr char kReceiverScript[] =
    "event.extern:received\n"
    "  extern.sendnum(extern.remotehandle(), str.len(extern.received()), 7)\n"
    "event.end\n";

[[noreturn]] void RunReceiver(int argc, char** argv) {
  QApplication application(argc, argv);
  BenchEngine receiver(kReceiverScript, "bench receiver");
  QApplication::exec();
  ::_exit(0);
}

// Runs the loop until the receiver's answer to a text arrived; false after 10 s.
bool WaitForAnswer(lang::Engine& engine) {
  host::ExternState& state = host::Extern(engine);
  Clock::time_point deadline = Clock::now() + std::chrono::seconds(10);
  while (!(state.numbers[0] == 65000 && state.numbers[1] == 7) && Clock::now() < deadline)
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
  bool answered = state.numbers[1] == 7;
  state.numbers = {};
  return answered;
}

}  // namespace

int main(int argc, char** argv) {
  int rounds = argc > 1 ? std::atoi(argv[1]) : 5000;
  if (rounds <= 0) rounds = 5000;
  ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
  std::filesystem::path runtime =
      std::filesystem::temp_directory_path() / ("bench-bus-" + std::to_string(::getpid()));
  std::filesystem::create_directories(runtime);
  std::filesystem::permissions(runtime, std::filesystem::perms::owner_all, std::filesystem::perm_options::replace);
  ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);

  double pingPong = PingPongMicroseconds(rounds);

  pid_t receiverPid = ::fork();
  if (receiverPid == 0) RunReceiver(argc, argv);

  QApplication application(argc, argv);
  const std::string senderScript =
      "event.roundtrips\n"
      "  for(&i, 0, &n)\n"
      "    extern.sendmessage(&h, 32773, 1, 2)\n"
      "  for.next\n"
      "event.end\n"
      "event.text\n"
      "  extern.sendstart(&h)\n"
      "  for(&i, 0, 65000)\n"
      "    extern.send(&h, 120)\n"
      "  for.next\n"
      "  extern.sendfinish(&h)\n"
      "event.end\n";
  BenchEngine sender(senderScript, "bench sender");
  lang::Engine& engine = sender.engine;

  uint32_t target = 0;
  for (Clock::time_point deadline = Clock::now() + std::chrono::seconds(10); !target && Clock::now() < deadline;) {
    for (const platform::BusWindow& window : host::EngineWindows(engine))
      if (window.title == "bench receiver") target = window.handle;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  }
  if (!target) {
    std::fprintf(stderr, "bench_message_bus: the receiving engine did not appear\n");
    ::kill(receiverPid, SIGKILL);
    return 1;
  }

  // Round trips from the engine's call.
  for (int i = 0; i < 100; ++i) host::SendWindowMessage(engine, target, 0x8005, 1, 2);  // warm up
  Clock::time_point start = Clock::now();
  int answered = 0;
  for (int i = 0; i < rounds; ++i) answered += host::SendWindowMessage(engine, target, 0x8005, 1, 2) ? 1 : 0;
  double roundTrip = Microseconds(Clock::now() - start) / rounds;

  // Round trips from a script loop.
  lang::WriteVariable(engine, "h", std::to_string(target));
  lang::WriteVariable(engine, "n", std::to_string(rounds));
  start = Clock::now();
  lang::FireEvent(engine, "roundtrips", true, 0, false);
  double scriptRoundTrip = Microseconds(Clock::now() - start) / rounds;

  // Text transfers posted from the engine's calls.
  std::vector<double> transfers;
  uint32_t self = host::WindowHandle(0);
  int lost = 0;
  double senderBefore = OwnProcessorMs(), receiverBefore = ProcessorMsOf(receiverPid);
  for (int run = 0; run < 11; ++run) {
    start = Clock::now();
    host::PostWindowMessage(engine, target, host::kTextTransferMessage, self, host::kTransferStart);
    for (int i = 0; i < 65000; ++i) host::PostWindowMessage(engine, target, host::kTextTransferMessage, self, 'x');
    host::PostWindowMessage(engine, target, host::kTextTransferMessage, self, host::kTransferFinish);
    lost += WaitForAnswer(engine) ? 0 : 1;
    transfers.push_back(Microseconds(Clock::now() - start) / 1000);
  }
  double senderCpu = (OwnProcessorMs() - senderBefore) / 11;
  double receiverCpu = (ProcessorMsOf(receiverPid) - receiverBefore) / 11;
  // Text transfers from a script loop of "send" statements.
  std::vector<double> scriptTransfers;
  for (int run = 0; run < 5; ++run) {
    start = Clock::now();
    lang::FireEvent(engine, "text", true, 0, false);
    lost += WaitForAnswer(engine) ? 0 : 1;
    scriptTransfers.push_back(Microseconds(Clock::now() - start) / 1000);
  }

  ::kill(receiverPid, SIGTERM);
  ::waitpid(receiverPid, nullptr, 0);
  std::filesystem::remove_all(runtime);

  double transfer = Median(transfers), scriptTransfer = Median(scriptTransfers);
  std::printf("message bus between two engine processes (offscreen), %d round trips\n", rounds);
  std::printf("  %-40s %8.2f us\n", "plain Unix-socket ping-pong", pingPong);
  std::printf("  %-40s %8.2f us  (%.2fx the ping-pong, %d of %d answered)\n", "sendmessage round trip", roundTrip,
              roundTrip / pingPong, answered, rounds);
  std::printf("  %-40s %8.2f us  (%.2fx the ping-pong)\n", "sendmessage round trip, script loop", scriptRoundTrip,
              scriptRoundTrip / pingPong);
  std::printf("  %-40s %8.2f ms  (median of %zu)\n", "65000-character transfer", transfer, transfers.size());
  std::printf("  %-40s %8.2f ms sender, %.2f ms receiver\n", "  processor time per transfer", senderCpu, receiverCpu);
  std::printf("  %-40s %8.2f ms  (median of %zu)\n", "65000-character transfer, script loop", scriptTransfer,
              scriptTransfers.size());
  std::printf("  round trip within 5x: %s; transfer under 20 ms: %s%s\n", roundTrip <= 5 * pingPong ? "ok" : "MISSED",
              transfer < 20 ? "ok" : "MISSED", lost ? "; SOME TRANSFERS LOST" : "");
  return 0;
}
