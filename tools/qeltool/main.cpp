// qeltool: compile, build, inspect, extract, disassemble and run packages.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "Tool.h"

namespace qeltool {

// Each command file defines a static ToolRegistration that appends its command to a vector. The
// vector is a function-local static, so it is built on first use, before any registration runs,
// whatever the order of static initialisation across files. main matches argv[1] against the
// registered names and passes the remaining arguments on, or shows that command's help when any of
// them is --help or -h. With no arguments, the command list goes to stderr and the status is 1;
// with a leading --help, it goes to stdout and the status is 0.
static std::vector<ToolCommand>& Registry() {
  static std::vector<ToolCommand> commands;
  return commands;
}

ToolRegistration::ToolRegistration(const ToolCommand& command) { Registry().push_back(command); }

const std::vector<ToolCommand>& RegisteredCommands() { return Registry(); }

// Returns 1 so that a command can end with return Fail(...).
int Fail(const char* command, const std::string& message) {
  std::fprintf(stderr, "qeltool %s: %s\n", command, message.c_str());
  return 1;
}

// Any position counts, so "compile a.lum --help" shows help and compiles nothing.
bool WantsHelp(const std::vector<std::string>& args) {
  for (const std::string& a : args)
    if (a == "--help" || a == "-h") return true;
  return false;
}

int PrintHelp(const char* name) {
  for (const ToolCommand& c : Registry())
    if (std::strcmp(c.name, name) == 0) std::printf("usage: qeltool %s %s\n  %s\n", c.name, c.usage, c.summary);
  return 0;
}

static void PrintUsage(FILE* out) {
  std::fprintf(out, "usage: qeltool COMMAND [ARGS...]\n\ncommands:\n");
  // Names are padded to 8 columns; a longer name pushes its summary to the right.
  for (const ToolCommand& c : Registry()) std::fprintf(out, "  %-8s %s\n", c.name, c.summary);
  std::fprintf(out, "\n'qeltool COMMAND --help' describes one command.\n");
}

}  // namespace qeltool

int main(int argc, char** argv) {
  using namespace qeltool;
  if (argc < 2 || std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0) {
    PrintUsage(argc < 2 ? stderr : stdout);
    return argc < 2 ? 1 : 0;
  }
  std::vector<std::string> args(argv + 2, argv + argc);
  // The first registered command with a matching name runs.
  for (const ToolCommand& c : RegisteredCommands()) {
    if (std::strcmp(c.name, argv[1]) != 0) continue;
    if (WantsHelp(args)) return PrintHelp(c.name);
    return c.run(args);
  }
  std::fprintf(stderr, "qeltool: unknown command '%s'\n", argv[1]);
  PrintUsage(stderr);
  return 1;
}
