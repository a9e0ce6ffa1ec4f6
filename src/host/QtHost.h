// The desktop side of the language core's host seam: the tick counter, window
// names for event suffixes, termination, and the author's view of script errors
// (each report, and each note of why a statement failed, is also written to
// standard error as one readable line).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "lang/Host.h"

namespace host {

class QtHost : public lang::Host {
 public:
  explicit QtHost(lang::Engine* engine = nullptr) : engine_(engine) {}
  void setEngine(lang::Engine* engine) { engine_ = engine; }

  uint32_t TickCount() override;
  std::string WindowName(int index) override;
  void RequestTerminate(lang::Engine& engine) override;
  void ScriptErrorReported(lang::Engine& engine, const lang::ScriptErrorInfo& info) override;
  void ScriptNoteReported(lang::Engine& engine, const lang::ScriptErrorInfo& info) override;

  // Source locations of the compiled lines ("identity.lum:12"), when the package
  // carries a line map; empty otherwise.
  std::vector<std::string> lineMap;
  // Added to the system tick count; tests move time forward with it.
  uint32_t tickOffset = 0;

 private:
  lang::Engine* engine_;
};

// The readable line written for an error report (without the final line break).
std::string ErrorReportLine(const lang::ScriptErrorInfo& info, const std::vector<std::string>& lineMap,
                            bool silent);
// The same for a note: a failure the script sees only as a result or an exception.
std::string NoteReportLine(const lang::ScriptErrorInfo& info, const std::vector<std::string>& lineMap);

// Reads the line maps of the merged script from the working folder: for each part
// ("identity", then the libraries "_identity" and "_identity2" that were merged) the
// file PART.map that "qeltool build" stores, holding the source line number of
// every compiled line. The result names "PART.lum:LINE" per compiled line. A
// missing map, or maps that do not match the script's lines, give no map at all.
std::vector<std::string> ReadLineMaps(const std::string& folder, const std::vector<std::string>& parts,
                                      int scriptLines);

}  // namespace host
