// Shared by the files of the browser command: the browser the running statement
// names, and the statement tables of each topic file (joined in cmd_browser.cpp).
#pragma once
#include <span>

#include "browser/webengine/BrowserTable.h"
#include "browser/webengine/TfBrowser.h"
#include "lang/CommandTable.h"

namespace browser::webengine {

// The form of the browser the running statement names (the dispatcher has
// checked that it exists).
inline TfBrowser& Current(lang::Engine& engine) {
  BrowserTable& table = Browsers(engine);
  return *table.Form(table.currentId);
}

// Text between the script (its code page) and the page.
inline QString PageText(const std::string& text) { return QString::fromLocal8Bit(text.c_str()); }
inline std::string ScriptText(const QString& text) { return text.toLocal8Bit().toStdString(); }

// Word 3 rows, by topic file.
std::span<const lang::SubCommand> ControlStatements();  // BrowserControl.cpp: place, navigation, output
std::span<const lang::SubCommand> PageStatements();     // PageAccess.cpp: content, fields, selection, script

}  // namespace browser::webengine
