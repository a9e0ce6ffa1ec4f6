// Event invocation, the event queue, the event runner, statement dispatch and the
// script error report.
#include "lang/Interpreter.h"

#include <new>
#include <stdexcept>

#include "lang/Bytes.h"
#include "lang/ControlFlow.h"
#include "lang/Evaluator.h"

namespace lang {

namespace {

constexpr size_t kMaxEventName = 255;
constexpr size_t kMaxStateName = 127;
constexpr size_t kMaxReportedCommand = 64 * 1024;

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
  if (!engine.state.planned) {
    target.assign(label);
    Result name = EvaluateStatement(engine, target, false);
    if (name) WriteVariable(engine, *name, value);
    return;
  }
  LinePlan& plan = engine.script.Plan(lineNumber);
  if (plan.plainLabel) {
    VariableTable& vars = engine.variables;
    int v = vars.TryFindOrCreate(label, plan.labelVariable);
    if (v < 0 || vars.Store(v, 0, std::move(value)) != Stored::kStored) ReportMemoryFull(engine);
    return;
  }
  Result name = EvaluateLabel(engine, lineNumber, target);
  if (!name) return;
  const uint32_t n = plan.labelIndexedName;
  if (n > 0) WriteIndexed(engine, std::string_view(*name).substr(0, n), plan.labelVariable,
                          std::string_view(*name).substr(n + 1, name->size() - n - 2), value);
  else WriteVariable(engine, *name, value);
}

// Evaluates the current line, and again while control flow asks for a re-run.
Result RunLine(Engine& engine, std::string& buffer) {
  InterpreterState& st = engine.state;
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
  return result;
}

// An allocation failed inside the line: what it was building is dropped (the
// containers it wrote to are as they were), the evaluator's state goes back to
// that of a line boundary and the failure is reported like a refusal of the budget.
void RecoverFromExhaustion(Engine& engine, CallSite* site, std::string& target) {
  InterpreterState& st = engine.state;
  engine.callSite = site;
  engine.callStart = engine.callEnd = -1;
  st.rerun = false;
  st.bufferLine = -1;
  std::string().swap(target);
  engine.ReleaseBigTexts();
  ReportMemoryFull(engine);
}

// A refusal nobody reported yet (a command outside the language wrote past the
// budget), and texts a big statement left behind.
[[gnu::noinline]] void SettleMemory(Engine& engine, std::string& target) {
  if (engine.memory.refused()) ReportMemoryFull(engine);
  if (engine.runnerBigTexts()) {
    engine.ReleaseBigTexts();
    if (target.capacity() > FreeStatementBytes()) std::string().swap(target);
  }
  engine.memory.ClearAttention();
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

  InterpreterState& st = engine.state;
  if (runNow || st.currentLine == -1) {
    // A handler starts outside any function: calls an earlier handler left
    // unfinished keep their frames, but the handler's errors do not name them. A
    // handler run inside a statement gives the statement its function back.
    const bool inside = st.currentLine != -1;
    std::string outerFunction;
    outerFunction.swap(st.currentFunction);
    const int outerBase = st.handlerCallBase;
    // Copy: a handler may not be able to change the index, but keep it simple and safe.
    const std::vector<int> lines = engine.script.EventLines(full);
    for (int line : lines) {
      st.currentEvent = Truncated(full, kMaxStateName);
      st.currentLine = line + 1;
      st.currentWindow = window;
      st.currentFunction.clear();
      st.handlerCallBase = engine.callDepth;
      RunHandler(engine);
      if (engine.callDepth > st.handlerCallBase) ReleaseLeftFrames(engine, st.handlerCallBase);
      if (st.terminating) break;
    }
    st.handlerCallBase = outerBase;
    if (inside) st.currentFunction.swap(outerFunction);
    else st.currentFunction.clear();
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
    CallSite* const site = engine.callSite;
    try {
      Result result = RunLine(engine, buffer);
      if (st.terminating) return false;
      // The frame run for a calling statement has returned: the statement goes on.
      if (engine.callDepth < frameDepth) return true;
      if (st.currentLine >= 0 && result) StoreResult(engine, st.currentLine, std::move(*result), target);
    } catch (const std::bad_alloc&) {
      RecoverFromExhaustion(engine, site, target);
      if (st.terminating) return false;
    } catch (const std::length_error&) {
      RecoverFromExhaustion(engine, site, target);
      if (st.terminating) return false;
    }
    if (engine.memory.attention()) [[unlikely]] SettleMemory(engine, target);
    st.abandonLine = false;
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

void ReportMemoryFull(Engine& engine) {
  engine.memory.ClearRefusal();
  // Queued first: the error report may end the handler and leave the interpreter
  // idle, and "memoryfull" runs once the failing statement is behind it.
  FireEvent(engine, "memoryfull", false, 0, false);
  const bool reserve = engine.memory.OpenReserve();
  ReportScriptError(engine, kMemoryFullMessage);
  if (reserve) engine.memory.CloseReserve();
  engine.state.abandonLine = true;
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

  // The command as the record holds it; parameters of a huge statement are cut (the
  // report must not need as much memory again as the statement that failed).
  std::string& command = info.command;
  auto add = [&command](std::string_view text) {
    if (command.size() >= kMaxReportedCommand) return;
    command.append(text.substr(0, kMaxReportedCommand - command.size()));
    if (command.size() >= kMaxReportedCommand) command.append("...");
  };
  add(rec.word(1));
  for (int w = 2; w <= CommandRecord::kWords; ++w)
    if (!rec.word(w).empty()) add("."), add(rec.word(w));
  add("("), add(rec.param(1));
  for (int p = 2; p <= CommandRecord::kParams; ++p)
    if (!rec.param(p).empty()) add(","), add(rec.param(p));
  command.append(")");

  if (!st.currentFunction.empty()) info.context = "function." + st.currentFunction;
  if (!st.currentEvent.empty()) info.context = "event." + st.currentEvent;
  info.function = st.currentFunction;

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
  constexpr std::string_view kName = "exception";
  const bool handled = !engine.script.EventLines(kName).empty();
  std::string told(detail);
  if (!handled) told += std::string(told.empty() ? "" : "; ") + "no exception handler: the engine stops";
  ReportScriptNote(engine, message, told);
  engine.state.lastError = std::string(message);
  FireEvent(engine, kName, false, 0, false);
  engine.state.abandonLine = true;
  if (!handled) engine.host().RequestTerminate(engine);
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
