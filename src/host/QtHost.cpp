// The host seam on the desktop (see QtHost.h).
#include "host/QtHost.h"

#include <cstdio>
#include <fstream>

#include "host/Shutdown.h"
#include "host/WindowTable.h"
#include "platform/Clock.h"

namespace host {

// The sum is unsigned, so a large offset wraps around modulo 2^32 like the counter itself.
uint32_t QtHost::TickCount() { return platform::TickCount() + tickOffset; }

// Empty when no engine is set or the slot is not in use.
std::string QtHost::WindowName(int index) {
  if (!engine_) return {};
  WindowTable& windows = Windows(*engine_);
  if (!windows.Exists(index)) return {};
  return windows.at(index).name;
}

void QtHost::RequestTerminate(lang::Engine& engine) { ShutdownEngine(engine, false); }

namespace {

// "HEADING in CONTEXT, line N (FILE:LINE): MESSAGE (DETAIL) | statement: ... | command: ..."
std::string ReportLine(std::string line, const lang::ScriptErrorInfo& info, const std::vector<std::string>& lineMap) {
  line += " in " + (info.context.empty() ? std::string("(no event)") : info.context);
  if (!info.function.empty() && info.context != "function." + info.function) line += ", function." + info.function;
  if (info.line >= 0) {
    line += ", line " + std::to_string(info.line);
    if (static_cast<size_t>(info.line) < lineMap.size() && !lineMap[static_cast<size_t>(info.line)].empty())
      line += " (" + lineMap[static_cast<size_t>(info.line)] + ")";
  }
  line += ": " + info.message;
  if (!info.detail.empty()) line += " (" + info.detail + ")";
  if (!info.lineText.empty()) line += " | statement: " + info.lineText;
  // The command part is always appended, even when the command is empty.
  line += " | command: " + info.command;
  return line;
}

void WriteLine(std::string line) {
  line += '\n';
  // Flushed at once, so the line is written even when the process ends soon after.
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fflush(stderr);
}

}  // namespace

std::string ErrorReportLine(const lang::ScriptErrorInfo& info, const std::vector<std::string>& lineMap,
                            bool silent) {
  return ReportLine(silent ? "razivoriz: script error (silent during _initialize)" : "razivoriz: script error",
                    info, lineMap);
}

std::string NoteReportLine(const lang::ScriptErrorInfo& info, const std::vector<std::string>& lineMap) {
  return ReportLine("razivoriz: note", info, lineMap);
}

void QtHost::ScriptErrorReported(lang::Engine& engine, const lang::ScriptErrorInfo& info) {
  // Errors raised while the current event is "_initialize" get the silent heading.
  WriteLine(ErrorReportLine(info, lineMap, engine.state.currentEvent == "_initialize"));
}

void QtHost::ScriptNoteReported(lang::Engine& engine, const lang::ScriptErrorInfo& info) {
  WriteLine(NoteReportLine(info, lineMap));
}

// Parts are read in the order given and appended, so entry i of the result belongs to compiled
// line i, the index ReportLine uses. Example: one part "identity" whose map holds "4", "5", "9"
// with three script lines gives "identity.lum:4", "identity.lum:5", "identity.lum:9".
std::vector<std::string> ReadLineMaps(const std::string& folder, const std::vector<std::string>& parts,
                                      int scriptLines) {
  std::vector<std::string> map;
  for (const std::string& part : parts) {
    std::ifstream in(folder + part + ".map");
    if (!in) return {};
    std::string number;
    while (std::getline(in, number)) {
      // Windows line ends and blank lines are tolerated; any other non-digit text rejects the
      // whole map.
      if (!number.empty() && number.back() == '\r') number.pop_back();
      if (number.empty()) continue;
      if (number.find_first_not_of("0123456789") != std::string::npos) return {};
      // Stops as soon as the maps hold more lines than the script; too few are caught after the
      // loop.
      if (map.size() >= static_cast<size_t>(scriptLines)) return {};
      map.push_back(part + ".lum:" + number);
    }
  }
  if (map.size() != static_cast<size_t>(scriptLines)) return {};
  return map;
}

}  // namespace host
