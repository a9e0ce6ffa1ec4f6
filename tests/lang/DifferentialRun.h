// Runs one compiled script twice, through line plans and in place, and records
// everything a script can observe: what it printed, every error report, the
// variables, the last error text, the queue and where the interpreter stopped.
// Planned evaluation must give exactly what in-place evaluation gives (the written
// rules); the unit tests and the fuzz target diff_eval compare the two.
#pragma once
#include <cstdint>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "lang/Engine.h"
#include "lang/Evaluator.h"
#include "lang/Interpreter.h"
#include "lang/ValueCommands.h"

namespace langtest {

struct Observed {
  std::vector<std::string> printed;  // "out" statements: their parameters joined by "|"
  std::vector<std::string> reports;  // context, function, line, message and command of each error
  std::vector<std::string> variables;
  std::string lastError;
  std::vector<std::string> queue;
  int currentLine = 0;
  std::string currentEvent;
  int callDepth = 0;
  // The statement watchdog stopped the run. The two ways count statements alike
  // only up to a call that takes the work buffer over (its first body line runs as
  // a re-run there), so runs it stopped are not comparable.
  bool watchdog = false;
  // The memory budget refused a growth, or a statement grew past the statement size
  // limit. The two ways build different texts on the way (planned statements never
  // build the whole statement), so they reach these limits at different points.
  bool limitReached = false;

  bool operator==(const Observed&) const = default;

  // The first difference, for a failure message.
  static std::string Difference(const Observed& a, const Observed& b) {
    auto first = [](const char* what, const std::vector<std::string>& x, const std::vector<std::string>& y) {
      for (size_t i = 0; i < x.size() || i < y.size(); ++i) {
        std::string left = i < x.size() ? x[i] : "<none>";
        std::string right = i < y.size() ? y[i] : "<none>";
        if (left == right) continue;
        // From a little before the first differing byte, at most 400 bytes.
        size_t at = 0;
        while (at < left.size() && at < right.size() && left[at] == right[at]) ++at;
        const size_t from = at > 100 ? at - 100 : 0;
        left = left.substr(from, 400);
        right = right.substr(from, 400);
          return std::string(what) + " #" + std::to_string(i) + ":\n  planned:  " + left + "\n  in place: " + right;
      }
      return std::string();
    };
    for (std::string d : {first("printed", a.printed, b.printed), first("report", a.reports, b.reports),
                          first("variable", a.variables, b.variables), first("queue", a.queue, b.queue)})
      if (!d.empty()) return d;
    std::ostringstream s;
    s << "state: planned (" << a.currentLine << ", " << a.currentEvent << ", " << a.callDepth << ", "
      << a.lastError << ") in place (" << b.currentLine << ", " << b.currentEvent << ", " << b.callDepth
      << ", " << b.lastError << ")";
    return s.str();
  }
};

class RecordingHost : public lang::Host {
 public:
  uint32_t TickCount() override { return 5000; }
  void ScriptErrorReported(lang::Engine&, const lang::ScriptErrorInfo& info) override {
    if (info.message == lang::kMemoryFullMessage || info.message == lang::kTooLongMessage)
      observed->limitReached = true;
    if (observed->reports.size() < kMaxRecorded)
      observed->reports.push_back(info.context + " / " + info.function + " / " + std::to_string(info.line) +
                                  " / " + info.message + " / " + info.command);
  }
  static constexpr size_t kMaxRecorded = 2000;
  Observed* observed = nullptr;
};

struct Printed : lang::SubsystemState {
  Observed* observed = nullptr;
};

// Loads the compiled text, fires "go" (and the other declared events, at most
// eight), delivers the queue, and records what happened.
inline Observed RunObserved(std::string_view compiled, bool planned, uint64_t statements = 20000,
                            size_t memoryLimit = size_t{64} << 20) {
  Observed observed;
  RecordingHost host;
  host.observed = &observed;
  lang::Engine engine(&host);
  lang::OpenLanguage(engine);
  lang::OpenNum(engine);
  lang::OpenStr(engine);
  engine.State<Printed>().observed = &observed;
  engine.commands.Add("out", [](lang::Engine& e) -> lang::Result {
    Observed& o = *e.State<Printed>().observed;
    std::string line;
    for (int p = 1; p <= e.record.filledParams; ++p) line += (p > 1 ? "|" : "") + e.record.param(p);
    if (o.printed.size() < RecordingHost::kMaxRecorded) o.printed.push_back(std::move(line));
    return "printed";
  });
  engine.random.Seed(7);
  engine.memory.SetLimit(memoryLimit);
  engine.state.planned = planned;
  engine.state.statementsLeft = statements;
  if (!engine.script.Load(compiled)) return observed;
  lang::FireEvent(engine, "go", false, 0, false);
  for (size_t i = 0; i < engine.script.events().size() && i < 8; ++i) {
    lang::FireEvent(engine, engine.script.events()[i].name, false, 0, false);
    for (int pass = 0; pass < 4; ++pass) lang::ProcessEventQueue(engine);
  }
  for (int v = 0; v < engine.variables.count(); ++v) {
    const lang::Variable& var = engine.variables.at(v);
    std::string text = var.name + " =";
    for (const std::string& e : var.elements) text += " [" + e + "]";
    observed.variables.push_back(std::move(text));
  }
  observed.lastError = engine.state.lastError;
  for (const lang::QueuedEvent& q : engine.queue)
    observed.queue.push_back(q.name + "@" + std::to_string(q.due) + "/" + std::to_string(q.window));
  observed.currentLine = engine.state.currentLine;
  observed.currentEvent = engine.state.currentEvent;
  observed.callDepth = engine.callDepth;
  observed.watchdog = engine.state.statementsLeft > statements;
  return observed;
}

}  // namespace langtest
