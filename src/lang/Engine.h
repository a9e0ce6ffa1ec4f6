// The engine context: every process-wide table of the language core lives here,
// so a test can make a fresh engine. Operations on it are free functions in the
// files of their concept (Interpreter.cpp, Evaluator.cpp, ControlFlow.cpp, ...).
#pragma once
#include <array>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "lang/CommandTable.h"
#include "lang/Host.h"
#include "lang/Random.h"
#include "lang/Result.h"
#include "lang/Script.h"
#include "lang/Variables.h"

namespace lang {

// Words and parameters of the statement being run; overwritten by every
// statement, nested ones included.
struct CommandRecord {
  static constexpr int kWords = 6;
  static constexpr int kParams = 13;
  static constexpr size_t kWordMax = 31;
  std::array<std::string, kWords> words;
  std::array<std::string, kParams> params;

  // 1-based, as the commands name them.
  const std::string& word(int n) const { return words[static_cast<size_t>(n - 1)]; }
  const std::string& param(int n) const { return params[static_cast<size_t>(n - 1)]; }
};

struct InterpreterState {
  int currentLine = -1;          // -1: idle
  std::string currentEvent;      // at most 127 characters
  std::string currentFunction;   // at most 127 characters
  int currentWindow = -1;
  bool rerun = false;            // the work buffer was replaced: run it again
  bool abandonLine = false;      // stop evaluating the current work buffer
  bool stopAfterLine = false;    // the running handler stops after this line
  bool terminating = false;      // shutdown: nothing runs any more
  std::string lastError;
  uint64_t bufferGeneration = 0; // bumped whenever control flow replaces the work buffer
  // Statements the engine may still run before it shuts down (a watchdog for
  // fuzzing and tests; unlimited in the engine).
  uint64_t statementsLeft = UINT64_MAX;
};

struct QueuedEvent {
  std::string name;
  uint32_t due;
  int16_t window;
};

struct ForRecord {
  int line;
  int end;
  int step;
  int counter;
  int variable;
};

struct CallFrame {
  int returnLine = -1;
  std::string function;
  std::array<std::string, CommandRecord::kParams> arguments;
  std::string savedStatement;
  int callStart = -1;
  int callEnd = -1;
};

// State a subsystem outside the language core keeps per engine (package header
// fields, window table, images, ...). Engine::State<T>() makes it on first use.
struct SubsystemState {
  virtual ~SubsystemState() = default;
};

class Engine {
 public:
  static constexpr size_t kQueueCapacity = 200;
  static constexpr size_t kLoopStackCapacity = 3000;
  static constexpr int kCallSlots = 20000;

  explicit Engine(Host* host = nullptr);
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  Host& host() { return *host_; }
  void setHost(Host* host) { host_ = host ? host : &DefaultHost(); }

  // The statement being evaluated by the innermost running handler.
  std::string& workBuffer() { return *workBuffer_; }

  Script script;
  VariableTable variables;
  CommandTable commands;
  CommandRecord record;
  InterpreterState state;
  std::vector<QueuedEvent> queue;
  std::vector<int> whileStack;
  std::vector<ForRecord> forStack;
  std::vector<CallFrame> callFrames;  // slots, grown on demand
  int callDepth = -1;                 // index of the top frame; -1: no call
  int callStart = -1;                 // call position remembered by the evaluator
  int callEnd = -1;
  Random random;

  // The state of another subsystem, made on first use; T derives from SubsystemState.
  template <typename T>
  T& State() {
    std::unique_ptr<SubsystemState>& slot = states_[std::type_index(typeid(T))];
    if (!slot) slot = std::make_unique<T>();
    return static_cast<T&>(*slot);
  }

 private:
  std::unordered_map<std::type_index, std::unique_ptr<SubsystemState>> states_;
  friend class RunnerScope;
  Host* host_;
  std::deque<std::string> workBuffers_;  // one per nesting of running handlers
  size_t runnerDepth_ = 0;
  std::string* workBuffer_;
};

// Gives a running handler its own work buffer for as long as it runs, so a handler
// started inside a statement never overwrites the statement being evaluated.
class RunnerScope {
 public:
  explicit RunnerScope(Engine& engine);
  ~RunnerScope();
  RunnerScope(const RunnerScope&) = delete;
  RunnerScope& operator=(const RunnerScope&) = delete;

 private:
  Engine& engine_;
  std::string* saved_;
};

// Registers the keywords the language core itself handles (s, ?, for, if, doevent,
// event, function, return, while, var, ...).
void RegisterLanguageCommands(CommandTable& table);

}  // namespace lang
