// Fixture of the editor tests: the host fixture with the editor plugin taken from
// the build's plugin folder, and the editor widget behind an editor number.
#pragma once
#include <Qsci/qsciscintillabase.h>

#include <cstdlib>

#include "host/HostFixture.h"
#include "lang/Bytes.h"

namespace editortest {

class EditorTest : public hosttest::HostTest {
 protected:
  EditorTest() { ::setenv("RAZIVORIZ_PLUGIN_DIR", RAZ_PLUGIN_DIR, 1); }

  // A shown main window holding editor 3 (made by the script), which is returned.
  QsciScintillaBase* MainWithEditor(const char* create = "sci.3.create(main,5,6)") {
    form = MakeWindow(0, 10, 10, 300, 300);
    EXPECT_EQ(Eval(create), "1");
    const auto editors = form->findChildren<QsciScintillaBase*>();
    return editors.isEmpty() ? nullptr : editors.back();
  }

  // The message of the script error reported since the last call ("" when none).
  std::string TakeError() {
    std::string record = engine.state.lastError;
    engine.state.lastError.clear();
    // The record's fields: event, line, message, command, statement.
    const std::string sep = lang::bytes::kErrorSep;
    size_t start = 0;
    for (int field = 0; field < 2; ++field) {
      start = record.find(sep, start);
      if (start == std::string::npos) return record;
      start += sep.size();
    }
    return record.substr(start, record.find(sep, start) - start);
  }

  host::TrazIvorizWin* form = nullptr;
};

}  // namespace editortest
