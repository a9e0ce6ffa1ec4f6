// Test harness for the language core: compiled lines written in a readable
// notation, a fake host with a controllable clock, and an "out" command that
// records what a script prints.
//
// Notation of Compiled():  .  word/parameter separator 0x8E    (  0x8F    )  0x90
//                          [  segment opener 0x0E              ]  0x0F
//                          ~  condition marker 0x10            @N byte N (comparison, connector)
//                          <  a literal "["                    >  a literal "]"
#pragma once
#include <initializer_list>
#include <string>
#include <vector>

#include "engine/Libraries.h"
#include "lang/Compiler.h"
#include "lang/ControlFlow.h"
#include "lang/Engine.h"
#include "lang/Evaluator.h"
#include "lang/Interpreter.h"

namespace langtest {

inline std::string Compiled(std::string_view notation) {
  std::string out;
  for (size_t i = 0; i < notation.size(); ++i) {
    char c = notation[i];
    switch (c) {
      case '.': out.push_back('\x8E'); break;
      case '(': out.push_back('\x8F'); break;
      case ')': out.push_back('\x90'); break;
      case '[': out.push_back('\x0E'); break;
      case ']': out.push_back('\x0F'); break;
      case '~': out.push_back('\x10'); break;
      case '<': out.push_back('['); break;
      case '>': out.push_back(']'); break;
      case '@': out.push_back(static_cast<char>(notation[++i] - '0')); break;
      default: out.push_back(c);
    }
  }
  return out;
}

class FakeHost : public lang::Host {
 public:
  uint32_t TickCount() override { return now; }
  std::string WindowName(int index) override { return index == 0 ? "main" : index == 3 ? "clock" : ""; }
  void ScriptErrorReported(lang::Engine&, const lang::ScriptErrorInfo& info) override {
    errors.push_back(info.message);
    reports.push_back(info);
  }
  uint32_t now = 1000;
  std::vector<std::string> errors;
  std::vector<lang::ScriptErrorInfo> reports;
};

struct Harness {
  FakeHost host;
  lang::Engine engine{&host};
  std::vector<std::string> out;

  Harness() {
    engine::OpenLibraries(engine);
    engine.commands.Add("out", [](lang::Engine& e) -> lang::Result {
      Current()->out.push_back(e.record.param(1));
      return std::nullopt;
    });
    Current() = this;
  }
  ~Harness() { Current() = nullptr; }

  static Harness*& Current() {
    static Harness* current = nullptr;
    return current;
  }

  // Compiles source text as the author's tool does; false when a line fails.
  bool LoadSource(std::string_view source) {
    lang::CompiledScript compiled;
    std::vector<lang::CompileDiagnostic> diagnostics;
    if (!lang::CompileSourceText(source, compiled, diagnostics)) return false;
    return engine.script.Load(compiled.text);
  }
  void Load(std::initializer_list<std::string_view> lines) {
    std::string text;
    for (std::string_view l : lines) text.append(Compiled(l)).append("\r\n");
    engine.script.Load(text);
  }
  int Fire(std::string_view name, bool runNow = false, int window = -1, bool append = false) {
    return lang::FireEvent(engine, name, runNow, window, append);
  }
  std::string Var(std::string_view name, int element = 0) {
    int v = engine.variables.Find(name);
    if (v < 0 || element > engine.variables.at(v).highest()) return "<none>";
    return engine.variables.at(v).elements[static_cast<size_t>(element)];
  }
  std::string Joined() {
    std::string s;
    for (size_t i = 0; i < out.size(); ++i) s += (i ? "," : "") + out[i];
    return s;
  }
};

}  // namespace langtest
