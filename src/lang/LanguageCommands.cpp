// The built-in words of the language ("s", "?", "doevent", "event", "http") and
// the registration of every keyword the language core handles.
#include "lang/Evaluator.h"
#include "lang/Interpreter.h"
#include "lang/Params.h"

namespace lang {

void RegisterControlFlowCommands(CommandTable& table);
void RegisterVarCommand(CommandTable& table);

namespace {

// "s": the compiled form of every assignment.
Result ValueCommand(Engine& e) {
  return ValueText(Param(e, 1));
}

// "?": the inline choice ?(condition, a, b).
Result ChoiceCommand(Engine& e) {
  if (!Given(e, 2) && !Given(e, 3)) return Param(e, 1);
  return FlagParam(e, 1) ? Param(e, 2) : Param(e, 3);
}

// "doevent": queues an event after a delay; delivered only when idle.
Result DoEventCommand(Engine& e) {
  int32_t delay = IntParam(e, 1, 0);
  int32_t window = IntParam(e, 2, -1);
  QueueEvent(e, e.record.word(2), static_cast<uint32_t>(delay), window);
  return std::nullopt;
}

// "event" "end" / "event" "exit" end the running handler.
Result EventCommand(Engine& e) {
  std::string_view word2 = e.record.word(2);
  if (word2 == "end" || word2 == "exit") {
    e.state.currentLine = -1;
    e.state.currentEvent.clear();
    return std::nullopt;
  }
  return UserFunctionFallback(e);
}

Result NoOperation(Engine&) { return std::nullopt; }

}  // namespace

void OpenLanguage(Engine& engine) {
  CommandTable& table = engine.commands;
  table.Add("s", ValueCommand);
  table.Add("?", ChoiceCommand);
  table.Add("doevent", DoEventCommand);
  table.Add("event", EventCommand);
  table.Add("http", NoOperation);
  RegisterControlFlowCommands(table);
  RegisterVarCommand(table);
}

}  // namespace lang
