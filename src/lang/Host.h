// What the language core needs from the desktop around it. The core never sees
// Qt: the host (or a test) implements this seam.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace lang {

class Engine;

// The fields of a script error report, for hosts that show errors to authors.
struct ScriptErrorInfo {
  std::string context;   // "event.name", "function.name" or empty
  int line;              // current line, -1 when idle
  std::string message;
  std::string command;   // the command as the record held it: word.word(p1,p2)
  std::string lineText;  // the compiled line shown in source-like form
  // Why the command failed in its own words ("not a JPEG file"), for authors only:
  // scripts see just the message. Empty when the command gives no reason.
  std::string detail = {};
  std::string function = {};  // the user function running (the context names its event), or empty
};

class Host {
 public:
  virtual ~Host() = default;
  // Milliseconds of the system tick counter (wraps at 2^32).
  virtual uint32_t TickCount();
  // The name of a window, or empty when the window has none or does not exist.
  virtual std::string WindowName(int index) { return {}; }
  // Orderly shutdown of the application was requested by the core.
  virtual void RequestTerminate(Engine& engine);
  // Every script error report, also those a script handles or that are silent.
  virtual void ScriptErrorReported(Engine& engine, const ScriptErrorInfo& info) {}
  // A failure the script sees only as a result text or as the "exception" event,
  // told to authors with the statement it happened in.
  virtual void ScriptNoteReported(Engine& engine, const ScriptErrorInfo& info) {}
};

// The host used when nobody installs one: real tick counter, no windows.
Host& DefaultHost();

}  // namespace lang
