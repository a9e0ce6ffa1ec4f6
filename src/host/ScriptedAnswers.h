// Answers that stand in for the user when there is no display: message boxes, file
// dialogs and pop-up menus each take their next answer, in turn, from a list in an
// environment variable (RAZIVORIZ_DIALOG_ANSWERS, RAZIVORIZ_FILE_ANSWERS,
// RAZIVORIZ_MENU_ANSWERS). Each list keeps its own place.
#pragma once
#include <optional>
#include <string>

namespace host {

// The next answer of the list in `variable`, whose answers are separated by
// `separator`; nothing when the variable is absent or every answer was taken.
// An empty answer (two separators in a row) is an answer.
std::optional<std::string> NextScriptedAnswer(const char* variable, char separator);

// True when the engine shows its windows nowhere (Qt's offscreen platform): dialogs
// and menus then answer from the lists above.
bool Headless();

}  // namespace host
