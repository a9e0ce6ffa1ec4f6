// The engine context: every process-wide table of the language core lives here,
// so a test can make a fresh engine. Operations on it are free functions in the
// files of their concept (Interpreter.cpp, Evaluator.cpp, ControlFlow.cpp, ...).
#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "lang/CommandTable.h"
#include "lang/CommandWord.h"
#include "lang/Host.h"
#include "lang/MemoryBudget.h"
#include "lang/Random.h"
#include "lang/Result.h"
#include "lang/Script.h"
#include "lang/Variables.h"

namespace lang {

// Words and parameters of the statement being run; overwritten by every
// statement, nested ones included. Commands read the record and never write it,
// so only the texts filled by the previous statement need emptying.
struct CommandRecord {
  static constexpr int kWords = static_cast<int>(std::tuple_size_v<CommandRecordWords>);
  static constexpr int kParams = 13;
  static constexpr size_t kWordMax = CommandWord::kMax;
  CommandRecordWords words;
  std::array<std::string, kParams> params;
  int filledWords = kWords;    // words[filledWords..] are empty
  int filledParams = kParams;  // params[filledParams..] are empty

  // Copies the first `count` words of a statement split once; the rest are empty.
  void SetWords(const CommandRecordWords& from, int count) {
    for (int w = 0; w < count; ++w) words[static_cast<size_t>(w)] = from[static_cast<size_t>(w)];
    for (int w = count; w < filledWords; ++w) words[static_cast<size_t>(w)].clear();
    filledWords = count;
  }

  // Empties the words and parameters from the given counts on and records them.
  void Filled(int wordCount, int paramCount) {
    for (int w = wordCount; w < filledWords; ++w) words[static_cast<size_t>(w)].clear();
    for (int p = paramCount; p < filledParams; ++p) params[static_cast<size_t>(p)].clear();
    filledWords = wordCount;
    filledParams = paramCount;
  }

  // 1-based, as the commands name them.
  std::string_view word(int n) const { return words[static_cast<size_t>(n - 1)]; }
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
  int bufferLine = -1;           // the work buffer holds exactly this line's code (or -1)
  // Statements the engine may still run before it shuts down (a watchdog for
  // fuzzing and tests; unlimited in the engine).
  uint64_t statementsLeft = UINT64_MAX;
  // Lines run through their plans; false evaluates every line in place, by the
  // written rules alone (tests compare the two).
  bool planned = true;
  // The call depth at which the running handler started: frames below it belong to
  // calls an earlier handler left unfinished.
  int handlerCallBase = -1;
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
  std::string savedStatement;
  int callStart = -1;
  int callEnd = -1;
  // Run to its return while the calling statement waits (a call from a planned
  // statement): the value is kept here instead of being spliced into a text.
  bool synchronous = false;
  std::string returnValue;
};

// State a subsystem outside the language core keeps per engine (package header
// fields, window table, images, ...). Engine::State<T>() makes it on first use.
struct SubsystemState {
  virtual ~SubsystemState() = default;
};

// While a planned statement runs one of its nested statements, the work buffer does
// not hold the statement as it stands; a user function call asks for it here.
class CallSite {
 public:
  virtual ~CallSite() = default;
  // Writes the statement as it stands into buffer and the call segment's position.
  virtual void Materialize(std::string& buffer, int& callStart, int& callEnd) = 0;
};

class Engine {
 public:
  static constexpr size_t kQueueCapacity = 200;
  static constexpr size_t kLoopStackCapacity = 3000;
  static constexpr int kCallSlots = 20000;

  // The texts one running handler evaluates its statements in.
  struct RunnerBuffers {
    std::string work;
    std::array<std::string, 64> scratch;
    // Parameter texts, one set per nesting depth of a planned statement; made on first use.
    std::unique_ptr<std::array<std::array<std::string, CommandRecord::kParams>, kMaxPlanDepth + 2>> params;
    // A statement grew these texts past the free allowance of the memory budget:
    // their capacity is released when the line is done.
    bool bigTexts = false;
  };

  explicit Engine(Host* host = nullptr);
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  Host& host() { return *host_; }
  void setHost(Host* host) { host_ = host ? host : &DefaultHost(); }

  // The statement being evaluated by the innermost running handler.
  std::string& workBuffer() { return workBuffer_->work; }
  // Scratch texts of the innermost running handler, for the bodies of nested segments.
  // Slots never move, so a text of one slot stays put while others are in use.
  static constexpr size_t kScratchSlots = 64;
  std::string& scratch(size_t slot) { return workBuffer_->scratch[slot]; }
  // Parameter texts of the innermost running handler: kMaxPlanDepth + 2 sets of
  // kParams texts, one set per nesting depth of a planned statement.
  std::array<std::string, CommandRecord::kParams>* paramScratch() {
    if (!workBuffer_->params) workBuffer_->params = std::make_unique<decltype(workBuffer_->params)::element_type>();
    return workBuffer_->params->data();
  }
  // Raised by a statement of the innermost running handler that grew big.
  bool& runnerBigTexts() { return workBuffer_->bigTexts; }
  void MarkBigTexts() {
    workBuffer_->bigTexts = true;
    memory.Attend();
  }
  // Releases the capacity of the innermost handler's big texts and of the command
  // record's (nothing holds a statement between lines).
  void ReleaseBigTexts() { ReleaseBigTexts(*workBuffer_); }

  MemoryBudget memory;  // before every table that counts in it
  Script script;
  VariableTable variables{memory};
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
  CallSite* callSite = nullptr;       // set while a planned statement runs a nested one
  int synchronousCalls = 0;           // frames being run while their calling statement waits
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
  void AddRunnerBuffers();
  void ReleaseBigTexts(RunnerBuffers& buffers);
  Host* host_;
  // One per nesting of running handlers; each stays at its address.
  std::vector<std::unique_ptr<RunnerBuffers>> workBuffers_;
  size_t runnerDepth_ = 0;
  RunnerBuffers* workBuffer_;
};

// Gives a running handler its own work buffer for as long as it runs, so a handler
// started inside a statement never overwrites the statement being evaluated.
class RunnerScope {
 public:
  explicit RunnerScope(Engine& engine) : engine_(engine), saved_(engine.workBuffer_) {
    if (++engine_.runnerDepth_ >= engine_.workBuffers_.size()) engine_.AddRunnerBuffers();
    engine_.workBuffer_ = engine_.workBuffers_[engine_.runnerDepth_].get();
  }
  ~RunnerScope() {
    if (engine_.workBuffer_->bigTexts) engine_.ReleaseBigTexts(*engine_.workBuffer_);
    --engine_.runnerDepth_;
    engine_.workBuffer_ = saved_;
  }
  RunnerScope(const RunnerScope&) = delete;
  RunnerScope& operator=(const RunnerScope&) = delete;

 private:
  Engine& engine_;
  Engine::RunnerBuffers* saved_;
};

// Opens the library of keywords the language core itself handles (s, ?, for, if,
// doevent, event, function, return, while, var, ...).
void OpenLanguage(Engine& engine);

}  // namespace lang
