// Control statements move the current line by scanning forward over compiled
// lines; user functions run on the call stack, their return value spliced back
// into the calling statement.
#include "lang/ControlFlow.h"

#include "lang/Bytes.h"
#include "lang/Evaluator.h"
#include "lang/Interpreter.h"
#include "lang/Params.h"

namespace lang {

namespace {

constexpr char kErrorWhile[] = "Error while/end";
constexpr char kTooManyWhiles[] = "Too many whiles";
constexpr char kErrorFor[] = "Error for/next";
constexpr char kTooManyFors[] = "Too many Fors";
constexpr char kMisplacedEnd[] = "Misplaced Function.End";
constexpr char kIncompleteCommand[] = "Unknown or incomplete command : ";
constexpr int kMemoryFullDepth = 18999;
constexpr int kTerminateDepth = 19899;
// Calls run while their calling statement waits, nested at most this deep.
constexpr int kMaxSynchronousCalls = 32;
constexpr size_t kMaxParameterName = 60;
// A frame slot keeps the capacity of a saved statement up to this size for the
// next call at its depth; a bigger one is released when the call returns.
constexpr size_t kKeptSavedStatement = 1024;

// Line classes of the forward scans, by the first bytes of a line's code.
bool StartsWith(std::string_view code, std::string_view prefix) { return code.substr(0, prefix.size()) == prefix; }
bool At(std::string_view code, size_t pos, std::string_view text) {
  return code.size() >= pos + text.size() && code.substr(pos, text.size()) == text;
}
bool IsIfEnd(std::string_view c) { return StartsWith(c, "if") && At(c, 3, "end"); }
bool IsIfElse(std::string_view c) { return StartsWith(c, "if") && At(c, 3, "else"); }
bool IsIfOpen(std::string_view c) { return StartsWith(c, "if") && !IsIfEnd(c) && !IsIfElse(c); }
bool IsWhileOpen(std::string_view c) { return StartsWith(c, "while") && c.size() > 5 && c[5] == bytes::kParamOpen; }
bool IsWhileClose(std::string_view c) { return StartsWith(c, "while") && At(c, 6, "end"); }
bool IsForOpen(std::string_view c) { return StartsWith(c, "for") && c.size() > 3 && c[3] == bytes::kParamOpen; }
bool IsForClose(std::string_view c) { return StartsWith(c, "for") && At(c, 4, "next"); }

std::string_view Code(Engine& e, int line) { return e.script.line(line).code; }

// After "if" "else" (reached after a true branch): continue after the matching end.
void SkipToIfEnd(Engine& e) {
  int level = 1;
  for (int line = e.state.currentLine + 1; line < e.script.lineCount(); ++line) {
    std::string_view c = Code(e, line);
    if (IsIfOpen(c)) ++level;
    else if (IsIfEnd(c) && --level == 0) {
      e.state.currentLine = line;
      return;
    }
  }
  e.state.currentLine = e.script.lineCount();  // no end: the runner reports it
}

// A false "if": continue after the "else" at this level or after the matching end.
void SkipFalseBranch(Engine& e) {
  int level = 1;
  for (int line = e.state.currentLine + 1; line < e.script.lineCount(); ++line) {
    std::string_view c = Code(e, line);
    if (IsIfOpen(c)) ++level;
    else if (IsIfElse(c) && level == 1) {
      e.state.currentLine = line;
      return;
    } else if (IsIfEnd(c) && --level == 0) {
      e.state.currentLine = line;
      return;
    }
  }
  e.state.currentLine = e.script.lineCount();
}

// Scans to the line that closes the block opened at the current line. Returns
// false when none is found before the last line.
bool SkipBlock(Engine& e, bool (*opens)(std::string_view), bool (*closes)(std::string_view)) {
  int level = 1;
  for (int line = e.state.currentLine + 1; line < e.script.lineCount() - 1; ++line) {
    std::string_view c = Code(e, line);
    if (opens(c)) ++level;
    else if (closes(c) && --level == 0) {
      e.state.currentLine = line;
      return true;
    }
  }
  return false;
}

Result IfCommand(Engine& e) {
  std::string_view word2 = e.record.word(2);
  if (word2 == "end") return std::nullopt;
  if (word2 == "else") {
    SkipToIfEnd(e);
    return std::nullopt;
  }
  if (!NotZeroParam(e, 1)) SkipFalseBranch(e);
  return std::nullopt;
}

Result WhileCommand(Engine& e) {
  std::string_view word2 = e.record.word(2);
  if (word2 == "end") {
    if (e.whileStack.empty()) {
      ReportScriptError(e, kErrorWhile);
      return std::nullopt;
    }
    e.state.currentLine = e.whileStack.back() - 1;
    e.whileStack.pop_back();
    return std::nullopt;
  }
  if (word2 == "exit") {
    if (!SkipBlock(e, IsWhileOpen, IsWhileClose)) {
      ReportScriptError(e, kErrorWhile);
      return std::nullopt;
    }
    if (!e.whileStack.empty()) e.whileStack.pop_back();
    return std::nullopt;
  }
  if (!word2.empty()) return UserFunctionFallback(e);
  if (FlagParam(e, 1)) {
    if (e.whileStack.size() >= Engine::kLoopStackCapacity) {
      ReportScriptError(e, kTooManyWhiles);
      if (!SkipBlock(e, IsWhileOpen, IsWhileClose)) ReportScriptError(e, kErrorWhile);
      return std::nullopt;
    }
    e.whileStack.push_back(e.state.currentLine);
    return std::nullopt;
  }
  if (!SkipBlock(e, IsWhileOpen, IsWhileClose)) ReportScriptError(e, kErrorWhile);
  return std::nullopt;
}

bool ForContinues(const ForRecord& r) {
  return (r.step < 1 && r.end < r.counter) || (r.step >= 1 && r.counter < r.end);
}

void StoreCounter(Engine& e, const ForRecord& r) {
  if (e.variables.valid(r.variable)) SetIntegerText(e.variables.at(r.variable).elements[0], r.counter);
}

// Skips to the "next" matching the current "for" line and pops its record.
void LeaveFor(Engine& e) {
  if (!SkipBlock(e, IsForOpen, IsForClose)) {
    ReportScriptError(e, kErrorFor);
    return;
  }
  if (!e.forStack.empty()) e.forStack.pop_back();
}

Result ForCommand(Engine& e) {
  std::string_view word2 = e.record.word(2);
  if (word2 == "next") {
    if (e.forStack.empty()) {
      ReportScriptError(e, kErrorFor);
      return std::nullopt;
    }
    ForRecord& r = e.forStack.back();
    r.counter += r.step;
    if (ForContinues(r)) {
      StoreCounter(e, r);
      e.state.currentLine = r.line;
    } else {
      e.forStack.pop_back();
    }
    return std::nullopt;
  }
  if (word2 == "exit") {
    LeaveFor(e);
    return std::nullopt;
  }
  if (!word2.empty()) return UserFunctionFallback(e);
  if (e.forStack.size() >= Engine::kLoopStackCapacity) {
    ReportScriptError(e, kTooManyFors);
    return std::nullopt;
  }
  // The record is read before anything runs that could overwrite it.
  std::string variable = Param(e, 1);
  std::string start = Param(e, 2);
  ForRecord r{};
  r.end = IntParam(e, 3, 0);
  r.step = IntParam(e, 4, 1);
  r.line = e.state.currentLine;
  r.variable = WriteVariable(e, variable, start);
  r.counter = EvaluateArithmetic(start, 0);
  StoreCounter(e, r);
  e.forStack.push_back(r);
  if (!ForContinues(r)) LeaveFor(e);
  return std::nullopt;
}

// "function" "end" and "return": the value goes back into the calling statement.
Result ReturnCommand(Engine& e) {
  bool isReturn = e.record.word(1) == "return";
  if (!isReturn && e.record.word(2) != "end") {
    ReportScriptError(e, kIncompleteCommand);
    return std::nullopt;
  }
  if (e.callDepth < 0) {
    ReportScriptError(e, kMisplacedEnd);
    return std::nullopt;
  }
  if (static_cast<size_t>(e.callDepth) >= e.callFrames.size()) e.callFrames.resize(static_cast<size_t>(e.callDepth) + 1);
  CallFrame& frame = e.callFrames[static_cast<size_t>(e.callDepth)];
  ++e.state.bufferGeneration;
  e.state.bufferLine = -1;
  if (frame.synchronous) {
    // The value goes straight into the frame the waiting statement reads it from.
    if (isReturn) frame.returnValue = ValueText(Param(e, 1));
    else frame.returnValue.clear();
  } else {
    std::string value = isReturn ? ValueText(Param(e, 1)) : std::string();
    std::string& buffer = e.workBuffer();
    if (frame.callStart < 0 || static_cast<size_t>(frame.callEnd) >= frame.savedStatement.size() ||
        frame.callStart > frame.callEnd) {
      buffer = std::move(value);
    } else {
      buffer.assign(frame.savedStatement, 0, static_cast<size_t>(frame.callStart));
      buffer.append(value);
      buffer.append(frame.savedStatement, static_cast<size_t>(frame.callEnd) + 1);
      e.state.rerun = true;
    }
    // A saved statement of some size is not kept for the next call at this depth
    // (deep recursion would leave every slot holding one): the calling statement is
    // the work buffer again, released after its line when it is big.
    if (frame.savedStatement.capacity() > kKeptSavedStatement) [[unlikely]] {
      e.memory.Give(HeapBytes(frame.savedStatement));
      std::string().swap(frame.savedStatement);
      if (buffer.capacity() > FreeStatementBytes()) e.MarkBigTexts();
    }
  }
  e.state.currentLine = frame.returnLine;
  --e.callDepth;
  if (e.callDepth > e.state.handlerCallBase && static_cast<size_t>(e.callDepth) < e.callFrames.size())
    SetText(e.state.currentFunction, e.callFrames[static_cast<size_t>(e.callDepth)].function);
  else
    e.state.currentFunction.clear();
  return std::nullopt;
}

// Pushes a frame for a call of the function declared at `declaration`. Returns
// false when the depth limits refuse the call.
bool PushFrame(Engine& e, std::string_view name, int callStart, int callEnd) {
  int before = e.callDepth++;
  if (before == kMemoryFullDepth) {
    e.state.abandonLine = true;
    FireEvent(e, "memoryfull", false, 0, false);
    return false;
  }
  if (e.callDepth > kTerminateDepth) {
    e.state.abandonLine = true;
    e.host().RequestTerminate(e);
    return false;
  }
  if (static_cast<size_t>(e.callDepth) >= e.callFrames.size()) {
    try {
      e.callFrames.resize(static_cast<size_t>(e.callDepth) + 1);
    } catch (...) {
      --e.callDepth;
      throw;
    }
  }
  CallFrame& frame = e.callFrames[static_cast<size_t>(e.callDepth)];
  // Only a call from inside a statement comes back into it: the statement is saved,
  // and the memory budget counts what the frame's copy holds.
  if (callStart >= 0) {
    const std::string& statement = e.workBuffer();
    const size_t held = HeapBytes(frame.savedStatement);
    if (statement.size() >= frame.savedStatement.capacity() && !e.memory.Fits(statement.size() + 1 - held)) {
      --e.callDepth;
      ReportMemoryFull(e);
      return false;
    }
    try {
      SetText(frame.savedStatement, statement);
    } catch (...) {
      --e.callDepth;
      throw;
    }
    e.memory.Change(held, HeapBytes(frame.savedStatement));
  } else {
    frame.savedStatement.clear();
  }
  frame.returnLine = e.state.currentLine;
  frame.synchronous = false;
  SetText(frame.function, name);
  frame.callStart = callStart;
  frame.callEnd = callEnd;
  SetText(e.state.currentFunction, name.substr(0, 127));
  return true;
}

void ParseParameters(LinePlan& plan, std::string_view code) {
  plan.parametersParsed = true;
  size_t open = code.find(bytes::kParamOpen);
  if (open == std::string_view::npos) return;
  size_t pos = open + 1;
  while (pos < code.size()) {
    size_t end = pos;
    while (end < code.size() && code[end] != bytes::kWordSep && code[end] != bytes::kParamClose) ++end;
    std::string_view name = code.substr(pos, end - pos);
    if (name.size() > kMaxParameterName) name = name.substr(0, kMaxParameterName);
    DeclaredParameter parameter;
    parameter.name = {static_cast<uint32_t>(pos), static_cast<uint32_t>(name.size())};
    parameter.plain = !name.empty() && name[0] != '_' && name.find('[') == std::string_view::npos;
    plan.parameters.push_back(parameter);
    if (end >= code.size() || code[end] == bytes::kParamClose) break;
    pos = end + 1;
  }
}

using Arguments = std::array<std::string, CommandRecord::kParams>;

// Binds the declared parameter names of the declaration line to the first `count`
// arguments (the later names get empty texts). A call binds straight from the
// command record, which nothing overwrites before the body's first statement.
void BindParameters(Engine& e, int declaration, const Arguments& arguments, size_t count) {
  std::string_view code = Code(e, declaration);
  LinePlan& plan = e.script.Plan(declaration);
  if (!plan.parametersParsed) ParseParameters(plan, code);
  VariableTable& vars = e.variables;
  for (size_t k = 0; k < plan.parameters.size(); ++k) {
    DeclaredParameter& parameter = plan.parameters[k];
    std::string_view name = code.substr(parameter.name.begin, parameter.name.length);
    if (name.empty()) continue;
    std::string_view value = k < count ? std::string_view(arguments[k]) : "";
    if (!parameter.plain || !e.state.planned) {
      WriteVariable(e, name, value);
      continue;
    }
    int v = vars.TryFindOrCreate(name, parameter.variable);
    if (v < 0 || !CheckStored(e, vars.SetElement(v, 0, value))) {
      if (v < 0) ReportMemoryFull(e);
      return;
    }
  }
}

void EnterFunction(Engine& e, int declaration) {
  BindParameters(e, declaration, e.record.params, static_cast<size_t>(e.record.filledParams));
  e.state.currentLine = declaration + 1;
  // The body's first line runs through its plan (bufferLine); an empty work buffer
  // stands for a body past the last line.
  e.workBuffer().clear();
  if (e.state.currentLine < e.script.lineCount()) e.state.bufferLine = e.state.currentLine;
  ++e.state.bufferGeneration;
  e.state.rerun = true;
}

// Runs the body of the frame just pushed while the calling (planned) statement
// waits, in a runner of its own so the statement's texts stay as they are. The
// return value, or nothing when the body did not return (the handler ended, the
// engine stops): the statement is then abandoned, as a call that took over the
// work buffer would have left it.
Result RunSynchronously(Engine& e, int declaration) {
  CallSite* site = e.callSite;
  const int depth = e.callDepth;
  e.callFrames[static_cast<size_t>(depth)].synchronous = true;
  BindParameters(e, declaration, e.record.params, static_cast<size_t>(e.record.filledParams));
  e.state.currentLine = declaration + 1;
  const uint64_t generation = e.state.bufferGeneration;
  ++e.synchronousCalls;
  bool returned;
  {
    RunnerScope scope(e);
    e.callSite = nullptr;
    returned = RunLines(e, depth);
  }
  --e.synchronousCalls;
  e.callSite = site;
  e.callStart = e.callEnd = -1;
  if (!returned) {
    e.state.abandonLine = true;
    return std::nullopt;
  }
  // The waiting statement's texts were never touched: it goes on as it stands.
  e.state.bufferGeneration = generation;
  return std::move(e.callFrames[static_cast<size_t>(depth)].returnValue);
}

}  // namespace

int FunctionDeclaration(const Engine& e, std::string_view name) {
  return e.script.FunctionLine(!name.empty() && name[0] == '_' ? name.substr(1) : name);
}

Result CallUserFunction(Engine& e, std::string_view name) {
  return CallUserFunctionAt(e, name, FunctionDeclaration(e, name));
}

Result CallUserFunctionAt(Engine& e, std::string_view name, int declaration) {
  if (declaration < 0) {
    ReportScriptError(e, kUnknownKeywordMessage);
    e.state.abandonLine = true;
    return std::nullopt;
  }
  // A statement evaluated in place is the work buffer; a planned one waits for the
  // body (within a nesting limit that keeps the machine stack small), or writes
  // itself into the frame only now that it is needed.
  CallSite* site = e.callSite;
  int callStart = site ? -1 : e.callStart, callEnd = site ? -1 : e.callEnd;
  if (!PushFrame(e, name, callStart, callEnd))
    return std::nullopt;
  if (site && e.synchronousCalls < kMaxSynchronousCalls && declaration + 1 < e.script.lineCount())
    return RunSynchronously(e, declaration);
  if (site) {
    CallFrame& frame = e.callFrames[static_cast<size_t>(e.callDepth)];
    const size_t before = HeapBytes(frame.savedStatement);
    site->Materialize(frame.savedStatement, frame.callStart, frame.callEnd);
    e.memory.Change(before, HeapBytes(frame.savedStatement));
    if (e.memory.Over()) {
      // The frame keeps what it was given (its slot is reused by later calls), but
      // the call is not made.
      --e.callDepth;
      ReportMemoryFull(e);
      return std::nullopt;
    }
  }
  EnterFunction(e, declaration);
  e.state.abandonLine = true;
  return std::nullopt;
}

void ReleaseLeftFrames(Engine& e, int base) {
  for (int depth = e.callDepth; depth > base && depth >= 0; --depth) {
    if (static_cast<size_t>(depth) >= e.callFrames.size()) continue;
    std::string& saved = e.callFrames[static_cast<size_t>(depth)].savedStatement;
    if (saved.capacity() <= kKeptSavedStatement) continue;
    e.memory.Give(HeapBytes(saved));
    std::string().swap(saved);
  }
}

int CallFunctionFromHost(Engine& e, std::string_view name,
                         const std::array<std::string, CommandRecord::kParams>& arguments) {
  int declaration = e.script.FunctionLine(name);
  if (declaration < 0) return 0;
  RunnerScope scope(e);
  e.workBuffer().clear();
  // The function returns to no handler: frames below it are not its callers.
  const int outerBase = e.state.handlerCallBase;
  e.state.handlerCallBase = e.callDepth;
  if (PushFrame(e, name, -1, -1)) {
    BindParameters(e, declaration, arguments, 12);
    e.state.currentLine = declaration + 1;
    RunHandler(e);
  }
  e.state.handlerCallBase = outerBase;
  e.workBuffer().clear();
  return 1;
}

void RegisterControlFlowCommands(CommandTable& table) {
  table.Add("if", IfCommand);
  table.Add("while", WhileCommand);
  table.Add("for", ForCommand);
  table.Add("function", ReturnCommand);
  table.Add("return", ReturnCommand);
}

}  // namespace lang
