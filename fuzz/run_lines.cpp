// Fuzz target: arbitrary bytes loaded as a compiled script and run. Every declared
// event is fired and the queue drained under a statement budget; nothing may crash,
// no single statement may hang, memory stays bounded.
#include <cstddef>
#include <cstdint>
#include <string>

#include "lang/Engine.h"
#include "lang/Interpreter.h"
#include "lang/ValueCommands.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  lang::Engine engine;
  // Only commands without side effects outside the process.
  lang::OpenLanguage(engine);
  lang::OpenNum(engine);
  lang::OpenStr(engine);
  engine.state.statementsLeft = 2000;
  if (!engine.script.Load(std::string(reinterpret_cast<const char*>(data), size))) return 0;
  for (size_t i = 0; i < engine.script.events().size() && i < 8; ++i) {
    std::string name = engine.script.events()[i].name;
    lang::FireEvent(engine, name, false, 0, true);
    lang::ProcessEventQueue(engine);
  }
  return 0;
}
