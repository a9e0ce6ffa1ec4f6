// The host seam on the desktop (see QtHost.h).
#include "host/QtHost.h"

#include <cstdio>
#include <fstream>

#include "host/Shutdown.h"
#include "host/WindowTable.h"
#include "platform/Clock.h"

namespace host {

uint32_t QtHost::TickCount() { return platform::TickCount() + tickOffset; }

std::string QtHost::WindowName(int index) {
  if (!engine_) return {};
  WindowTable& windows = Windows(*engine_);
  if (!windows.Exists(index)) return {};
  return windows.at(index).name;
}

void QtHost::RequestTerminate(lang::Engine& engine) { ShutdownEngine(engine, false); }

std::string ErrorReportLine(const lang::ScriptErrorInfo& info, const std::vector<std::string>& lineMap,
                            bool silent) {
  std::string line = "razivoriz: script error";
  if (silent) line += " (silent during _initialize)";
  line += " in " + (info.context.empty() ? std::string("(no event)") : info.context);
  if (!info.function.empty() && info.context != "function." + info.function) line += ", function." + info.function;
  if (info.line >= 0) {
    line += ", line " + std::to_string(info.line);
    if (static_cast<size_t>(info.line) < lineMap.size() && !lineMap[static_cast<size_t>(info.line)].empty())
      line += " (" + lineMap[static_cast<size_t>(info.line)] + ")";
  }
  line += ": " + info.message;
  if (!info.lineText.empty()) line += " | statement: " + info.lineText;
  line += " | command: " + info.command;
  return line;
}

void QtHost::ScriptErrorReported(lang::Engine& engine, const lang::ScriptErrorInfo& info) {
  std::string line = ErrorReportLine(info, lineMap, engine.state.currentEvent == "_initialize");
  line += '\n';
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fflush(stderr);
}

std::vector<std::string> ReadLineMaps(const std::string& folder, const std::vector<std::string>& parts,
                                      int scriptLines) {
  std::vector<std::string> map;
  for (const std::string& part : parts) {
    std::ifstream in(folder + part + ".map");
    if (!in) return {};
    std::string number;
    while (std::getline(in, number)) {
      if (!number.empty() && number.back() == '\r') number.pop_back();
      if (number.empty()) continue;
      if (number.find_first_not_of("0123456789") != std::string::npos) return {};
      if (map.size() >= static_cast<size_t>(scriptLines)) return {};
      map.push_back(part + ".lum:" + number);
    }
  }
  if (map.size() != static_cast<size_t>(scriptLines)) return {};
  return map;
}

}  // namespace host
