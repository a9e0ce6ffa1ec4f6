// Fixture of the host tests: one offscreen application for the whole run, a fresh
// engine with the desktop host per test, scripts compiled from source text, and a
// "note" command through which handlers record what happened.
#pragma once
#include <gtest/gtest.h>

#include <QApplication>
#include <string>
#include <vector>

#include "engine/Libraries.h"
#include "host/HostState.h"
#include "host/IdleLoop.h"
#include "host/QelTimer.h"
#include "host/QtHost.h"
#include "host/TrazIvorizWin.h"
#include "host/Shutdown.h"
#include "host/WindowTable.h"
#include "lang/Compiler.h"
#include "lang/Engine.h"
#include "lang/Interpreter.h"

namespace hosttest {

// What handlers noted: "note.WORD(P1)" adds "WORD" or "WORD=P1".
struct NoteLog : lang::SubsystemState {
  std::vector<std::string> notes;
};

inline QApplication& Application() {
  static int argc = 1;
  static char name[] = "host_tests";
  static char* argv[] = {name, nullptr};
  static QApplication* application = [] {
    // Offscreen unless RAZ_TEST_PLATFORM names another platform (the display tests
    // run under xvfb-run with "xcb").
    qputenv("QT_QPA_PLATFORM", qEnvironmentVariable("RAZ_TEST_PLATFORM", "offscreen").toUtf8());
    auto* app = new QApplication(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    return app;
  }();
  return *application;
}

class HostTest : public ::testing::Test {
 protected:
  HostTest() {
    Application();
    engine.setHost(&qtHost);
    engine::OpenLibraries(engine);
    engine.commands.Add("note", [](lang::Engine& e) -> lang::Result {
      std::string note(e.record.word(2));
      if (!e.record.param(1).empty()) note += "=" + e.record.param(1);
      e.State<NoteLog>().notes.push_back(note);
      return std::nullopt;
    });
    host::HostState& state = host::State(engine);
    state.idle = &idle;
    state.poll = &poll;
  }

  ~HostTest() override {
    for (int index = 0; index < host::WindowTable::kSlots; ++index) host::UnloadWindow(engine, index);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }

  // Compiles and loads a script given as source lines.
  void Load(const std::vector<std::string>& lines) {
    std::string source;
    for (const std::string& line : lines) source += line + "\n";
    lang::CompiledScript compiled;
    std::vector<lang::CompileDiagnostic> diagnostics;
    ASSERT_TRUE(lang::CompileSourceText(source, compiled, diagnostics)) << source;
    ASSERT_TRUE(engine.script.Load(compiled.text));
  }

  // Runs the lines as the handler of "go"; `more` holds further script lines
  // (other handlers, functions). Each "note.WORD(VALUE)" records what it saw.
  void Run(const std::vector<std::string>& lines, const std::vector<std::string>& more = {}) {
    std::vector<std::string> script = {"event.go"};
    script.insert(script.end(), lines.begin(), lines.end());
    script.push_back("event.end");
    script.insert(script.end(), more.begin(), more.end());
    Load(script);
    lang::FireEvent(engine, "go", true, 0, false);
  }

  // The value of one statement (a statement that yields nothing gives "").
  std::string Eval(const std::string& expression, const std::vector<std::string>& more = {}) {
    Run({"note.r(" + expression + ")"}, more);
    std::string notes = Notes();
    return notes.size() >= 2 ? notes.substr(2) : std::string();
  }

  std::string Notes() {
    std::string joined;
    for (const std::string& note : engine.State<NoteLog>().notes) joined += (joined.empty() ? "" : ",") + note;
    engine.State<NoteLog>().notes.clear();
    return joined;
  }

  // Makes a shown window at a screen position with a size.
  host::TrazIvorizWin* MakeWindow(int index, int left, int top, int width, int height) {
    host::TrazIvorizWin* form = host::CreateScriptWindow(engine, index);
    host::WindowSlot& slot = host::Windows(engine).at(index);
    slot.positionX = static_cast<float>(left) * 100.0f;
    slot.positionY = static_cast<float>(top) * 100.0f;
    form->setGeometry(left, top, width, height);
    form->show();
    return form;
  }

  void AdvanceClock(uint32_t milliseconds) { qtHost.tickOffset += milliseconds; }

  // Handlers that note their own event names ("e=NAME"; Seen gives the names):
  // names may be longer than a command word.
  static std::vector<std::string> Handlers(const std::vector<std::string>& events) {
    std::vector<std::string> lines;
    for (const std::string& name : events) {
      lines.push_back("event." + name);
      lines.push_back("note.e(\"" + name + "\")");
      lines.push_back("event.end");
    }
    return lines;
  }

  // The names the handlers of Handlers noted, joined by ",".
  std::string Seen() {
    std::string notes = "," + Notes();
    for (size_t at; (at = notes.find(",e=")) != std::string::npos;) notes.erase(at + 1, 2);
    return notes.substr(1);
  }

  host::QtHost qtHost{&engine};
  lang::Engine engine;
  host::IdleLoop idle{engine};
  host::QelTimer poll{engine};
};

}  // namespace hosttest
