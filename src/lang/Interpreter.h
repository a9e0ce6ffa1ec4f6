// Event invocation, the event queue, the event runner and statement dispatch.
#pragma once
#include <string_view>

#include "lang/Engine.h"

namespace lang {

// Starts the handlers of an event at once (run-now, or when idle) or queues it.
// Returns 1 when the event was run (or looked up) at once, 0 when queued or dropped.
int FireEvent(Engine& engine, std::string_view name, bool runNow, int window, bool appendWindowName);

// Delivers at most one due queued event; the host calls it on every idle pass.
void ProcessEventQueue(Engine& engine);
// True when a queued entry could be delivered now (due, declared, not the current
// event, and the interpreter idle).
bool HasDueEvent(Engine& engine);
// Milliseconds until the earliest deliverable entry is due, or -1 when there is none.
int64_t MillisecondsUntilNextDue(Engine& engine);

// Queues (name, now + delay, window) under the two-per-name and capacity rules.
void QueueEvent(Engine& engine, std::string_view name, uint32_t delay, int window);

// Runs lines from the current line until the handler ends.
void RunHandler(Engine& engine);
// The runner's loop: runs lines from the current line until the handler ends
// (false) or, with frameDepth >= 0, until the statement that pops the call frame at
// that depth (true; the line after it does not run).
bool RunLines(Engine& engine, int frameDepth);

// Dispatches the command record on word 1.
Result RunStatement(Engine& engine);
// Calls the user function named by command words 1 to 4 joined by ":".
Result UserFunctionFallback(Engine& engine);

// Runs the command record with a handler already looked up (nullptr: a user function).
inline Result RunStatementWith(Engine& engine, CommandHandler handler) {
  if (engine.state.terminating) return std::nullopt;
  if (handler) return handler(engine);
  return UserFunctionFallback(engine);
}

// Builds the error text, stores it as the last error and raises "error". The
// detail (the failing part's own reason) goes to the host's report only.
void ReportScriptError(Engine& engine, std::string_view message, std::string_view detail = {});
// Tells the host, for authors, why a statement failed where the script sees only
// a result text; the script sees nothing of it.
void ReportScriptNote(Engine& engine, std::string_view message, std::string_view detail = {});
// Abandons the statement as an exception that reached the application loop: the
// message becomes the last error and "exception" is raised (queued, window 0, no
// suffix). The host is told as by ReportScriptNote. A script that declares no
// "exception" handler has nothing to take the exception: the engine then stops
// (the host's termination, without "unload" and "terminate").
void RaiseScriptException(Engine& engine, std::string_view message, std::string_view detail = {});

// A growth the memory budget refused (or an allocation that failed): queues
// "memoryfull", reports kMemoryFullMessage and abandons the rest of the statement.
void ReportMemoryFull(Engine& engine);

// The name of the user function the command words call (at most 127 bytes).
std::string UserFunctionName(const CommandRecord& record);

// The compiled line shown in source-like form (as error reports show it).
std::string SourceLikeText(std::string_view compiled);

inline constexpr char kUnknownKeywordMessage[] = "Syntax Error or Unknown keyword or function";
inline constexpr char kMemoryFullMessage[] =
    "Out of memory: the statement would pass the memory limit for script data.";
inline constexpr char kEndOfCodeMessage[] =
    "Code structure error : end of code found before end of event.";

}  // namespace lang
