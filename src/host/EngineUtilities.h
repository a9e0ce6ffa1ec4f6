// Small operations several parts of the engine share: the engine's message box,
// letting pending window messages run, counting engine instances, and the name of
// the user's language, icons from files.
#pragma once
#include <optional>
#include <string>
#include <string_view>

#include <QIcon>

#include "lang/Engine.h"

namespace host {

// Message box types, as scripts and packages give them (sum of one of each group).
namespace box {
inline constexpr unsigned kOk = 0x0, kOkCancel = 0x1, kAbortRetryIgnore = 0x2, kYesNoCancel = 0x3,
                          kYesNo = 0x4, kRetryCancel = 0x5, kButtonsMask = 0xF;
inline constexpr unsigned kIconStop = 0x10, kIconQuestion = 0x20, kIconWarning = 0x30,
                          kIconInformation = 0x40, kIconMask = 0xF0;
inline constexpr unsigned kDefault2 = 0x100, kDefault3 = 0x200, kDefault4 = 0x300, kDefaultMask = 0xF00;
inline constexpr unsigned kSystemModal = 0x1000, kTaskModal = 0x2000, kSetForeground = 0x10000,
                          kTopmost = 0x40000, kRightToLeft = 0x180000;
// Answers.
inline constexpr int kIdOk = 1, kIdCancel = 2, kIdAbort = 3, kIdRetry = 4, kIdIgnore = 5, kIdYes = 6,
                     kIdNo = 7;
// The style of EngineWarning: information icon, system-modal, foreground, topmost.
inline constexpr unsigned kWarningStyle = 0x51040;
}  // namespace box

// The answer a box of this type gives when its default button is chosen.
int DefaultAnswer(unsigned style);

// Shows a message box: every "#" of `text` becomes a line break. `owner` is a
// window index (-1: no owner). Clears the drag state of every window first. With
// no display to show it on (the offscreen platform) the text is written to standard
// output and the box answers at once: with the next answer listed in the
// environment variable RAZIVORIZ_DIALOG_ANSWERS (comma-separated codes, taken in
// turn by boxes of more than one button), else with its default button.
int ShowMessageBox(lang::Engine& engine, const std::string& caption, std::string& text, unsigned style,
                   int owner);

// The engine's message box: owned by window 0 when it exists, captioned with the
// application title. `message` is changed in place ("#" becomes a line feed).
int EngineMessageBox(lang::Engine& engine, std::string& message, unsigned style);
int EngineWarning(lang::Engine& engine, std::string& message);

// Dispatches every event waiting in the engine's queue, then returns.
void ProcessPendingMessages();

// The number of engine processes registered under `name`, from any process.
int CountInstances(std::string_view name);

// The user's language from the locale ("ENGLISH", "SPANISH", ..., "unknown").
std::string LanguageName();

// The icon in a file (a script path, see package/ScriptPath.h) for windows and the
// application; reports "FILE cannot be found." and gives nothing when the file
// does not exist.
std::optional<QIcon> LoadIconFile(lang::Engine& engine, const std::string& path);

}  // namespace host
