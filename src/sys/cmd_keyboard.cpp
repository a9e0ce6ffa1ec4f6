// The keyboard command: the last key of the application or of a window, and the
// state of a key at this moment.
#include "host/HostState.h"
#include "host/VirtualKeys.h"
#include "host/WindowTable.h"
#include "lang/CommandTable.h"
#include "lang/Evaluator.h"
#include "lang/Interpreter.h"
#include "lang/Params.h"
#include "sys/SysCommands.h"

namespace sys {

using lang::Engine;
using lang::Result;

namespace {

Result BadWindow(Engine& e) {
  lang::ReportScriptError(e, host::kInvalidWindowMessage);
  return std::nullopt;
}

Result Global(Engine& e) {
  if (e.record.word(3) != "code") return BadWindow(e);
  return lang::IntegerText(host::State(e).lastGlobalKeyCode);
}

Result KeyState(Engine& e) { return lang::FlagText(host::IsKeyDown(lang::IntParam(e, 1))); }

// Word 2 is a window reference: "code" and "char" of that window.
Result WindowKey(Engine& e, int index) {
  host::WindowSlot& slot = host::Windows(e).at(index);
  std::string_view word = e.record.word(3);
  if (word == "code") return lang::IntegerText(slot.lastKeyCode);
  if (word == "char") return slot.lastKeyChar ? std::string(1, static_cast<char>(slot.lastKeyChar)) : std::string();
  return lang::UserFunctionFallback(e);
}

Result KeyboardCommand(Engine& e) {
  std::string_view word = e.record.word(2);
  if (word == "global") return Global(e);
  if (word == "keystate") return KeyState(e);
  int index = host::ResolveWindowReference(e, word);
  if (index < 0) return BadWindow(e);
  return WindowKey(e, index);
}

}  // namespace

void OpenKeyboard(lang::Engine& engine) { engine.commands.Add("keyboard", KeyboardCommand); }

}  // namespace sys
