// Script workloads run by the real interpreter, beside the same workloads in Tcl 8.6
// and Lua 5.4 (all variables global, as ours are: Tcl runs them at the top level
// inside "time", Lua with global names), measured in the same run.
// Prints our time per iteration and the ratio to each peer, each the best of five runs.
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "engine/Libraries.h"
#include "lang/Compiler.h"
#include "lang/Interpreter.h"

namespace {

struct Workload {
  const char* name;
  int iterations;
  const char* script;  // our source: the work runs in the event "run"
  const char* tcl;     // prints microseconds for the whole loop
  const char* lua;     // prints seconds for the whole loop
};

const Workload kWorkloads[] = {
    {"a: for loop, &x = &x+&i*2", 1000000,
     "event.run\n for(&i, 0, 1000000)\n  &x = &x+&i*2\n for.next\nevent.end\n",
     "set x 0\nputs [lindex [time {for {set i 0} {$i < 1000000} {incr i} { set x [expr {$x + $i*2}] }}] 0]\n",
     "x = 0\nlocal t = os.clock()\nfor j = 0, 999999 do i = j; x = x + i*2 end\nprint(os.clock() - t)\n"},
    {"b: array element write and read", 1000000,
     "event.run\n for(&i, 0, 1000000)\n  &a[&i] = &i\n  &y = &a[&i]\n for.next\nevent.end\n",
     "puts [lindex [time {for {set i 0} {$i < 1000000} {incr i} { set a($i) $i; set y $a($i) }}] 0]\n",
     "a = {}\nlocal t = os.clock()\nfor j = 0, 999999 do i = j; a[i] = i; y = a[i] end\nprint(os.clock() - t)\n"},
    {"c: user function call with a return value", 200000,
     "event.run\n for(&i, 0, 200000)\n  &r = f(&i)\n for.next\nevent.end\nfunction.f(&n)\n return(&n+1)\n",
     "proc f {n} { return [expr {$n + 1}] }\n"
     "puts [lindex [time {for {set i 0} {$i < 200000} {incr i} { set r [f $i] }}] 0]\n",
     "function f(n) return n + 1 end\nlocal t = os.clock()\nfor j = 0, 199999 do i = j; r = f(i) end\n"
     "print(os.clock() - t)\n"},
    {"d: str sub, upper and pos", 200000,
     "event.run\n for(&i, 0, 200000)\n  &s = str.sub(\"hello world\", 2, 5)\n  &u = str.upper(&s)\n"
     "  &p = str.pos(&u, \"LO\")\n for.next\nevent.end\n",
     "puts [lindex [time {for {set i 0} {$i < 200000} {incr i} {\n"
     " set s [string range \"hello world\" 2 6]; set u [string toupper $s]; set p [string first LO $u] }}] 0]\n",
     "local t = os.clock()\nfor j = 0, 199999 do i = j; s = string.sub(\"hello world\", 3, 7); u = string.upper(s); "
     "p = string.find(u, \"LO\", 1, true) end\nprint(os.clock() - t)\n"},
};

// Runs a peer interpreter on a script; returns seconds, or a negative value when absent.
double RunPeer(const char* program, const char* script, double unitSeconds) {
  std::string path = std::string("/tmp/raz_bench_peer_") + program;
  FILE* f = std::fopen(path.c_str(), "w");
  if (!f) return -1;
  std::fputs(script, f);
  std::fclose(f);
  std::string command = std::string(program) + " " + path + " 2>/dev/null";
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
  if (!pipe) return -1;
  char line[128] = {0};
  if (!std::fgets(line, sizeof line, pipe.get())) return -1;
  return std::atof(line) * unitSeconds;
}

double RunOurs(const Workload& w) {
  lang::CompiledScript compiled;
  std::vector<lang::CompileDiagnostic> diagnostics;
  if (!lang::CompileSourceText(w.script, compiled, diagnostics)) {
    std::fprintf(stderr, "workload %s does not compile (line %d, code %d)\n", w.name,
                 diagnostics.empty() ? 0 : diagnostics[0].sourceLine, diagnostics.empty() ? 0 : diagnostics[0].code);
    std::exit(1);
  }
  lang::Engine engine;
  engine::OpenLibraries(engine);
  engine.script.Load(compiled.text);
  auto start = std::chrono::steady_clock::now();
  lang::FireEvent(engine, "run", false, -1, false);
  std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
  return elapsed.count();
}

constexpr int kRuns = 5;

// The shortest of a side's timings so far; negative while the program is absent.
struct Shortest {
  double seconds = -1;
  bool absent = false;
  void Add(double timed) {
    if (timed < 0) absent = true;
    else if (seconds < 0 || timed < seconds) seconds = timed;
  }
  double Get() const { return absent ? -1 : seconds; }
};

}  // namespace

// Arguments: optional workload letters to run (e.g. "a c"); "--ours" skips the peers.
int main(int argc, char** argv) {
  std::string only;
  bool peers = true;
  for (int i = 1; i < argc; ++i) {
    if (std::string(argv[i]) == "--ours") peers = false;
    else only += argv[i];
  }
  std::printf("%-44s %10s %10s %8s %10s %8s\n", "workload (ns per iteration)", "ours", "tcl8.6", "ratio",
              "lua5.4", "ratio");
  for (const Workload& w : kWorkloads) {
    if (!only.empty() && only.find(w.name[0]) == std::string::npos) continue;
    // Best of a few runs for every side alike (the machine's noise only ever slows a
    // run down), the sides taking turns so that a slow spell of the machine falls on
    // all of them.
    Shortest oursTimes, tclTimes, luaTimes;
    for (int run = 0; run < kRuns; ++run) {
      oursTimes.Add(RunOurs(w));
      if (!peers) continue;
      if (!tclTimes.absent) tclTimes.Add(RunPeer("tclsh", w.tcl, 1e-6));
      if (!luaTimes.absent) luaTimes.Add(RunPeer("lua5.4", w.lua, 1.0));
    }
    double ours = oursTimes.Get() * 1e9 / w.iterations;
    double tcl = peers && tclTimes.Get() > 0 ? tclTimes.Get() * 1e9 / w.iterations : -1;
    double lua = peers && luaTimes.Get() > 0 ? luaTimes.Get() * 1e9 / w.iterations : -1;
    std::printf("%-44s %10.1f %10.1f %8.2f %10.1f %8.2f\n", w.name, ours, tcl, tcl > 0 ? ours / tcl : 0.0, lua,
                lua > 0 ? ours / lua : 0.0);
  }
  return 0;
}
