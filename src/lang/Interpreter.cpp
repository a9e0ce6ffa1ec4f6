// Event invocation, the event queue, the event runner, statement dispatch and the
// script error report.
#include "lang/Interpreter.h"

#include "lang/Bytes.h"
#include "lang/ControlFlow.h"
#include "lang/Evaluator.h"

namespace lang {

namespace {

constexpr size_t kMaxEventName = 255;
constexpr size_t kMaxStateName = 127;

std::string Truncated(std::string_view text, size_t max) {
  return std::string(text.substr(0, text.size() < max ? text.size() : max));
}

// Fewer than two waiting entries of this name and fewer than 200 in all.
bool MayQueue(const Engine& engine, std::string_view name) {
  if (engine.queue.size() >= Engine::kQueueCapacity) return false;
  int same = 0;
  for (const QueuedEvent& q : engine.queue)
    if (q.name == name && ++same >= 2) return false;
  return true;
}

// Stores a statement's result in the line's assignment target.
void StoreResult(Engine& engine, int lineNumber, std::string&& value, std::string& target) {
  const std::string& label = engine.script.line(lineNumber).label;
  if (label.empty()) return;
  LinePlan& plan = engine.script.Plan(lineNumber);
  if (plan.plainLabel) {
    VariableTable& vars = engine.variables;
    int v = vars.FindOrCreate(label, plan.labelVariable);
    vars.at(v).elements[0] = std::move(value);
    return;
  }
  Result name = EvaluateLabel(engine, lineNumber, target);
  if (!name) return;
  const uint32_t n = plan.labelIndexedName;
  if (n > 0) WriteIndexed(engine, std::string_view(*name).substr(0, n), plan.labelVariable,
                          std::string_view(*name).substr(n + 1, name->size() - n - 2), value);
  else WriteVariable(engine, *name, value);
}

}  // namespace

int FireEvent(Engine& engine, std::string_view name, bool runNow, int window, bool appendWindowName) {
  if (engine.state.terminating) return 0;
  std::string full(name);
  if (window >= 0 && appendWindowName) {
    std::string windowName = engine.host().WindowName(window);
    if (!windowName.empty()) full.append(":").append(windowName);
  }
  if (full.size() > kMaxEventName) full.resize(kMaxEventName);
  if (engine.script.declaredEvents().find(full) == std::string::npos) return 0;
  if (full == engine.state.currentEvent && name != "load") return 0;

  if (runNow || engine.state.currentLine == -1) {
    // Copy: a handler may not be able to change the index, but keep it simple and safe.
    const std::vector<int> lines = engine.script.EventLines(full);
    for (int line : lines) {
      engine.state.currentEvent = Truncated(full, kMaxStateName);
      engine.state.currentLine = line + 1;
      engine.state.currentWindow = window;
      RunHandler(engine);
      if (engine.state.terminating) break;
    }
    return 1;
  }
  if (MayQueue(engine, full))
    engine.queue.push_back({std::move(full), 0, static_cast<int16_t>(window)});
  return 0;
}

void QueueEvent(Engine& engine, std::string_view name, uint32_t delay, int window) {
  if (!MayQueue(engine, name)) return;
  uint32_t due = engine.host().TickCount() + delay;
  engine.queue.push_back({std::string(name), due, static_cast<int16_t>(window)});
}

// An entry FireEvent would refuse now (undeclared, or the current event) waits
// for nothing the clock can bring; a host must not wake for it.
bool Deliverable(const Engine& engine, const QueuedEvent& q) {
  if (engine.script.declaredEvents().find(q.name) == std::string::npos) return false;
  return q.name != engine.state.currentEvent || q.name == "load";
}

bool HasDueEvent(Engine& engine) {
  if (engine.state.currentLine != -1 || engine.state.terminating) return false;
  uint32_t now = engine.host().TickCount();
  for (const QueuedEvent& q : engine.queue)
    if (now >= q.due && Deliverable(engine, q)) return true;
  return false;
}

int64_t MillisecondsUntilNextDue(Engine& engine) {
  uint32_t now = engine.host().TickCount();
  int64_t best = -1;
  for (const QueuedEvent& q : engine.queue) {
    if (!Deliverable(engine, q)) continue;
    int64_t wait = now >= q.due ? 0 : static_cast<int64_t>(q.due - now);
    if (best < 0 || wait < best) best = wait;
  }
  return best;
}

void ProcessEventQueue(Engine& engine) {
  for (size_t i = 0; i < engine.queue.size(); ++i) {
    if (engine.state.currentLine != -1) return;
    if (engine.host().TickCount() < engine.queue[i].due) continue;
    QueuedEvent entry = engine.queue[i];
    if (FireEvent(engine, entry.name, true, entry.window, false) == 1) {
      // The handler may have queued or delivered entries: remove this one by identity.
      for (size_t j = 0; j < engine.queue.size(); ++j) {
        const QueuedEvent& q = engine.queue[j];
        if (q.name == entry.name && q.due == entry.due && q.window == entry.window) {
          engine.queue.erase(engine.queue.begin() + static_cast<std::ptrdiff_t>(j));
          break;
        }
      }
      return;
    }
  }
}

void RunHandler(Engine& engine) {
  RunnerScope scope(engine);
  RunLines(engine, -1);
}

bool RunLines(Engine& engine, int frameDepth) {
  InterpreterState& st = engine.state;
  std::string& buffer = engine.workBuffer();
  std::string target;
  for (;;) {
    if (st.currentLine == -1 || st.currentLine >= engine.script.lineCount()) {
      st.currentLine = -1;
      return false;
    }
    if (st.statementsLeft-- == 0) {
      engine.host().RequestTerminate(engine);
      return false;
    }
    st.rerun = false;
    Result result = EvaluateLine(engine, st.currentLine);
    st.abandonLine = false;
    while (st.rerun && !st.terminating) {
      st.rerun = false;
      // A function body's first line is planned like any line; a calling statement
      // with its return value in place is evaluated as it stands.
      int line = st.bufferLine;
      st.bufferLine = -1;
      result = line >= 0 ? EvaluateLine(engine, line) : EvaluateStatement(engine, buffer, true);
      st.abandonLine = false;
    }
    if (st.terminating) return false;
    // The frame run for a calling statement has returned: the statement goes on.
    if (engine.callDepth < frameDepth) return true;

    if (st.currentLine >= 0 && result) StoreResult(engine, st.currentLine, std::move(*result), target);
    if (st.currentLine == -1 || st.stopAfterLine) return false;
    if (++st.currentLine > engine.script.lineCount()) ReportScriptError(engine, kEndOfCodeMessage);
  }
}

Result RunStatement(Engine& engine) {
  return RunStatementWith(engine, engine.commands.Find(engine.record.word(1)));
}

std::string UserFunctionName(const CommandRecord& record) {
  std::string name;
  for (int w = 1; w <= 4; ++w) {
    std::string_view word = record.word(w);
    if (word.empty()) break;
    if (w > 1) name.push_back(':');
    name.append(word);
  }
  if (name.size() > kMaxStateName) name.resize(kMaxStateName);
  return name;
}

Result UserFunctionFallback(Engine& engine) { return CallUserFunction(engine, UserFunctionName(engine.record)); }

std::string SourceLikeText(std::string_view compiled) {
  std::string out;
  out.reserve(compiled.size());
  for (char c : compiled) {
    switch (c) {
      case bytes::kParamOpen: out.push_back('('); break;
      case bytes::kParamClose: out.push_back(')'); break;
      case bytes::kSegOpen: out.push_back('['); break;
      case bytes::kSegClose: out.push_back(']'); break;
      case bytes::kCondition: out.push_back(' '); break;
      case bytes::kWordSep: out.push_back('.'); break;
      default: out.push_back(c);
    }
  }
  return out;
}

namespace {

// Where a report happens: the handler or function, the line, the statement and
// the command record as they stand.
ScriptErrorInfo ReportAtStatement(Engine& engine, std::string_view message, std::string_view detail) {
  InterpreterState& st = engine.state;
  const CommandRecord& rec = engine.record;
  ScriptErrorInfo info;
  info.line = st.currentLine;
  info.message = std::string(message);
  info.detail = std::string(detail);

  info.command = rec.word(1);
  for (int w = 2; w <= CommandRecord::kWords; ++w)
    if (!rec.word(w).empty()) info.command.append(".").append(rec.word(w));
  info.command.append("(").append(rec.param(1));
  for (int p = 2; p <= CommandRecord::kParams; ++p)
    if (!rec.param(p).empty()) info.command.append(",").append(rec.param(p));
  info.command.append(")");

  if (!st.currentFunction.empty()) info.context = "function." + st.currentFunction;
  if (!st.currentEvent.empty()) info.context = "event." + st.currentEvent;

  if (st.currentLine >= 0 && st.currentLine < engine.script.lineCount()) {
    const ScriptLine& line = engine.script.line(st.currentLine);
    if (!line.label.empty()) info.lineText = SourceLikeText(line.label) + "=";
    info.lineText += SourceLikeText(line.code);
  }
  return info;
}

}  // namespace

void ReportScriptNote(Engine& engine, std::string_view message, std::string_view detail) {
  engine.host().ScriptNoteReported(engine, ReportAtStatement(engine, message, detail));
}

void RaiseScriptException(Engine& engine, std::string_view message, std::string_view detail) {
  ReportScriptNote(engine, message, detail);
  engine.state.lastError = std::string(message);
  FireEvent(engine, "exception", false, 0, false);
  engine.state.abandonLine = true;
}

void ReportScriptError(Engine& engine, std::string_view message, std::string_view detail) {
  InterpreterState& st = engine.state;
  const ScriptErrorInfo info = ReportAtStatement(engine, message, detail);
  engine.host().ScriptErrorReported(engine, info);
  if (st.currentEvent == "_initialize") return;

  const char* sep = bytes::kErrorSep;
  st.lastError = info.context + sep + std::to_string(st.currentLine) + sep + info.message + sep +
                 info.command + sep + info.lineText + sep;
  FireEvent(engine, "error", true, 0, false);
}

}  // namespace lang
