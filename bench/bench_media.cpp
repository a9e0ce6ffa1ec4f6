// Sound channels against a minimal Qt program with one QMediaPlayer, in the same run,
// without a display or a sound device:
//  - latency: from "play" (the script statement, or QMediaPlayer::play) to the first
//    audio buffer that reaches the sink after it, seen by a GStreamer tracer hook on
//    every buffer push; the median of alternating trials. Target: within 1.2 x of the
//    plain player.
//  - idle cost: processor time over wall time of an engine (idle processing installed)
//    holding 8 loaded, paused channels, beside one paused QMediaPlayer. Target: under
//    1 % of one core.
//
// Usage: bench_media [TRIALS [SECONDS]]   (defaults 15 and 3)
#include <gst/gst.h>
#include <sys/resource.h>
#include <unistd.h>

#include <QApplication>
#include <QAudioOutput>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QMediaPlayer>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "engine/Libraries.h"
#include "host/HostState.h"
#include "host/IdleLoop.h"
#include "host/QelTimer.h"
#include "host/QtHost.h"
#include "host/Shutdown.h"
#include "lang/Compiler.h"
#include "lang/Interpreter.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// ---- the tracer: the time of the first buffer pushed into a sink once armed ----

std::atomic<bool> armed{false};
std::atomic<int64_t> firstBufferAt{0};  // steady clock, nanoseconds

struct FirstBufferTracer {
  GstTracer parent;
};
struct FirstBufferTracerClass {
  GstTracerClass parentClass;
};

void PadPushPre(GObject*, GstClockTime, GstPad* pad, GstBuffer*) {
  if (!armed.load(std::memory_order_acquire)) return;
  GstPad* peer = gst_pad_get_peer(pad);
  if (!peer) return;
  GstElement* element = gst_pad_get_parent_element(peer);
  // A sink bin's ghost pad passes the buffer on; the sink inside it is what counts.
  if (element && GST_OBJECT_FLAG_IS_SET(element, GST_ELEMENT_FLAG_SINK) && !GST_IS_BIN(element)) {
    bool expected = true;
    if (armed.compare_exchange_strong(expected, false))
      firstBufferAt.store(Clock::now().time_since_epoch().count(), std::memory_order_release);
  }
  if (element) gst_object_unref(element);
  gst_object_unref(peer);
}

GType FirstBufferTracerType() {
  static GType type = g_type_register_static_simple(
      GST_TYPE_TRACER, "RazFirstBufferTracer", sizeof(FirstBufferTracerClass), nullptr, sizeof(FirstBufferTracer),
      [](GTypeInstance* instance, gpointer) {
        gst_tracing_register_hook(GST_TRACER(instance), "pad-push-pre", G_CALLBACK(PadPushPre));
      },
      GTypeFlags(0));
  return type;
}

// ---- helpers ----

double ProcessorSeconds() {
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

void Spin(int milliseconds) {
  QEventLoop loop;
  QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
  loop.exec();
}

// Runs the loop until `done` or 5 s passed.
bool SpinUntil(const std::function<bool()>& done) {
  QElapsedTimer clock;
  clock.start();
  while (!done() && clock.elapsed() < 5000) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
  return done();
}

// Milliseconds from `start()` to the first buffer at a sink; -1 when none came.
double TimeToFirstBuffer(const std::function<void()>& start) {
  firstBufferAt.store(0);
  armed.store(true, std::memory_order_release);
  const int64_t begin = Clock::now().time_since_epoch().count();
  start();
  if (!SpinUntil([] { return firstBufferAt.load() != 0; })) {
    armed.store(false);
    return -1;
  }
  return static_cast<double>(firstBufferAt.load() - begin) / 1e6;
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values.empty() ? 0 : values[values.size() / 2];
}

// Share of one core used while the loop runs for `seconds`.
double LoadWhileIdle(double seconds) {
  Spin(300);
  const double before = ProcessorSeconds();
  const auto start = Clock::now();
  Spin(static_cast<int>(seconds * 1000));
  const double wall = std::chrono::duration<double>(Clock::now() - start).count();
  return (ProcessorSeconds() - before) / wall;
}

void WriteWav(const fs::path& file, int milliseconds) {
  const uint32_t samples = static_cast<uint32_t>(milliseconds) * 44;
  std::ofstream out(file, std::ios::binary);
  auto u32 = [&](uint32_t v) { for (int i = 0; i < 4; ++i) out.put(static_cast<char>(v >> (8 * i))); };
  auto u16 = [&](uint16_t v) { out.put(static_cast<char>(v)); out.put(static_cast<char>(v >> 8)); };
  out << "RIFF";
  u32(36 + samples * 2);
  out << "WAVEfmt ";
  u32(16);
  u16(1);
  u16(1);
  u32(44000);
  u32(88000);
  u16(2);
  u16(16);
  out << "data";
  u32(samples * 2);
  for (uint32_t i = 0; i < samples; ++i) u16(static_cast<uint16_t>((i / 50) % 2 ? 900 : -900));
}

struct Engine {
  lang::Engine engine;
  host::QtHost qtHost{&engine};
  host::IdleLoop idle{engine};
  host::QelTimer poll{engine};

  Engine() {
    engine.setHost(&qtHost);
    engine::OpenLibraries(engine);
    engine.commands.Add("report", [](lang::Engine& e) -> lang::Result {
      reported = e.record.param(1);
      return std::nullopt;
    });
    host::State(engine).idle = &idle;
    host::State(engine).poll = &poll;
    idle.Install();
  }
  ~Engine() {
    host::ShutdownEngine(engine, false);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  void Load(const std::string& source) {
    lang::CompiledScript compiled;
    std::vector<lang::CompileDiagnostic> diagnostics;
    lang::CompileSourceText(source, compiled, diagnostics);
    engine.script.Load(compiled.text);
  }
  void Fire(const char* event) { lang::FireEvent(engine, event, true, 0, false); }
  std::string Status(int channel) {
    Load("event.look\nreport.status(sound." + std::to_string(channel) + ".status())\nevent.end\n");
    Fire("look");
    return reported;
  }
  static inline std::string reported;  // what "report" saw last
};

}  // namespace

int main(int argc, char** argv) {
  int trials = argc > 1 ? std::atoi(argv[1]) : 15;
  double seconds = argc > 2 ? std::atof(argv[2]) : 3.0;
  if (trials < 1) trials = 15;
  if (seconds <= 0) seconds = 3.0;
  ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
  ::setenv("QT_MEDIA_BACKEND", "gstreamer", 1);
  ::setenv("RAZIVORIZ_PLUGIN_DIR", RAZ_PLUGIN_DIR, 0);
  QApplication application(argc, argv);
  QApplication::setQuitOnLastWindowClosed(false);
  gst_init(nullptr, nullptr);
  g_object_new(FirstBufferTracerType(), nullptr);  // lives for the run

  const fs::path folder = fs::temp_directory_path() / ("bench-media-" + std::to_string(::getpid()));
  fs::create_directories(folder);
  const fs::path media = folder / "tone.wav";
  WriteWav(media, 2000);
  const QUrl url = QUrl::fromLocalFile(QString::fromStdString(media.string()));

  // The plain player, loaded once.
  QAudioOutput plainOutput;
  QMediaPlayer plain;
  plain.setAudioOutput(&plainOutput);
  plain.setSource(url);
  SpinUntil([&] { return plain.mediaStatus() == QMediaPlayer::LoadedMedia; });

  // The engine with one channel loaded.
  Engine latencyEngine;
  latencyEngine.Load("event.go\nsound.channel.create(\"" + media.string() +
                     "\")\nevent.end\nevent.play\nsound.0.play()\nevent.end\nevent.stop\nsound.0.stop()\nevent.end\n");
  latencyEngine.Fire("go");
  Spin(500);

  std::vector<double> plainTimes, engineTimes;
  int failures = 0;
  for (int trial = 0; trial < trials; ++trial) {
    double p = TimeToFirstBuffer([&] { plain.play(); });
    Spin(100);
    plain.stop();
    Spin(200);
    latencyEngine.Load("event.play\nsound.0.play()\nevent.end\nevent.stop\nsound.0.stop()\nevent.end\n");
    double e = TimeToFirstBuffer([&] { latencyEngine.Fire("play"); });
    Spin(100);
    latencyEngine.Fire("stop");
    Spin(200);
    if (p < 0 || e < 0) {
      ++failures;
      continue;
    }
    plainTimes.push_back(p);
    engineTimes.push_back(e);
  }
  plain.setSource(QUrl());

  // Idle cost: one paused plain player, then an engine with 8 loaded, paused channels.
  plain.setSource(url);
  plain.play();
  plain.pause();
  const double plainLoad = LoadWhileIdle(seconds);
  plain.stop();
  plain.setSource(QUrl());

  std::string script = "event.go\n";
  for (int i = 1; i < 9; ++i)
    script += "sound.channel.create(\"" + media.string() + "\")\nsound." + std::to_string(i) + ".play()\nsound." +
              std::to_string(i) + ".pause()\n";
  script += "event.end\n";
  latencyEngine.Load(script);
  latencyEngine.Fire("go");
  Spin(500);
  int paused = 0;
  for (int i = 1; i < 9; ++i) paused += latencyEngine.Status(i) == "Paused";
  const double engineLoad = LoadWhileIdle(seconds);
  fs::remove_all(folder);

  const double plainMedian = Median(plainTimes), engineMedian = Median(engineTimes);
  const double ratio = plainMedian > 0 ? engineMedian / plainMedian : 0;
  std::printf("sound channels, %d trials, %.1f s idle (offscreen, no sound device)\n", trials, seconds);
  std::printf("  play to first buffer at the sink, median: engine %.2f ms, plain QMediaPlayer %.2f ms, ratio %.2f%s\n",
              engineMedian, plainMedian, ratio, failures ? " (some trials saw no buffer)" : "");
  std::printf("  idle cost: engine, %d of 8 channels paused %.3f %% of a core; one paused QMediaPlayer %.3f %%\n",
              paused, engineLoad * 100, plainLoad * 100);
  std::printf("  latency within 1.2 x: %s; idle under 1 %%: %s\n", ratio > 0 && ratio <= 1.2 ? "ok" : "MISSED",
              engineLoad < 0.01 ? "ok" : "MISSED");
  return 0;
}
