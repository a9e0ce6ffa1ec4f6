// The author's tool: each sub-command lives in its own file and registers itself
// with a static ToolRegistration, so main.cpp never changes for a new one.
#pragma once
#include <string>
#include <vector>

namespace qeltool {

struct ToolCommand {
  const char* name;
  const char* usage;    // one line: arguments
  const char* summary;  // one line: what it does
  // Arguments after the sub-command name. Returns the exit status (0 or 1).
  int (*run)(const std::vector<std::string>& args);
};

struct ToolRegistration {
  explicit ToolRegistration(const ToolCommand& command);
};

const std::vector<ToolCommand>& RegisteredCommands();

// Prints "qeltool NAME: message" to standard error and returns 1.
int Fail(const char* command, const std::string& message);
// True when args hold --help or -h (the caller then prints its usage).
bool WantsHelp(const std::vector<std::string>& args);
// Prints the usage and summary of a command to standard output; returns 0.
int PrintHelp(const char* name);

}  // namespace qeltool
