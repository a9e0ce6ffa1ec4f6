// The engine's shared utilities (see EngineUtilities.h).
#include "host/EngineUtilities.h"
#include "host/ScriptedAnswers.h"

#include <sys/stat.h>

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <cstdio>
#include <cstdlib>

#include "host/HostState.h"
#include "host/TrazIvorizWin.h"
#include "host/WindowTable.h"
#include "lang/Interpreter.h"
#include "package/ScriptPath.h"
#include "platform/InstanceRegistry.h"
#include "platform/Language.h"

namespace host {

namespace {

// Pairs a Qt button with the answer code a script receives when that button is clicked.
struct ButtonRow {
  QMessageBox::StandardButton button;
  int answer;
};

// The buttons of each button set, in the order they are shown.
std::vector<ButtonRow> ButtonsOf(unsigned style) {
  // Only the low nibble picks the set. An unlisted value such as 0x6 to 0xF falls to the single OK
  // button, like kOk.
  switch (style & box::kButtonsMask) {
    case box::kOkCancel: return {{QMessageBox::Ok, box::kIdOk}, {QMessageBox::Cancel, box::kIdCancel}};
    case box::kAbortRetryIgnore:
      return {{QMessageBox::Abort, box::kIdAbort}, {QMessageBox::Retry, box::kIdRetry},
              {QMessageBox::Ignore, box::kIdIgnore}};
    case box::kYesNoCancel:
      return {{QMessageBox::Yes, box::kIdYes}, {QMessageBox::No, box::kIdNo},
              {QMessageBox::Cancel, box::kIdCancel}};
    case box::kYesNo: return {{QMessageBox::Yes, box::kIdYes}, {QMessageBox::No, box::kIdNo}};
    case box::kRetryCancel: return {{QMessageBox::Retry, box::kIdRetry}, {QMessageBox::Cancel, box::kIdCancel}};
    default: return {{QMessageBox::Ok, box::kIdOk}};
  }
}

size_t DefaultButtonIndex(unsigned style, size_t count) {
  // The default digit counts from zero. kDefault2 (0x100) gives index 1, so kYesNo | kDefault2
  // defaults to No and answers kIdNo (7). An index past the set, such as kDefault4 on a
  // three-button set, falls back to the first button.
  size_t index = (style & box::kDefaultMask) >> 8;
  return index < count ? index : 0;
}

QMessageBox::Icon IconOf(unsigned style) {
  switch (style & box::kIconMask) {
    case box::kIconStop: return QMessageBox::Critical;
    case box::kIconQuestion: return QMessageBox::Question;
    case box::kIconWarning: return QMessageBox::Warning;
    case box::kIconInformation: return QMessageBox::Information;
    default: return QMessageBox::NoIcon;
  }
}

}  // namespace

int DefaultAnswer(unsigned style) {
  std::vector<ButtonRow> buttons = ButtonsOf(style);
  // ButtonsOf never returns an empty list, and the index is clamped to its size, so this lookup
  // stays in range.
  return buttons[DefaultButtonIndex(style, buttons.size())].answer;
}

int ShowMessageBox(lang::Engine& engine, const std::string& caption, std::string& text, unsigned style,
                   int owner) {
  ClearDragStates(engine);
  // The replacement happens before the headless branch, so standard output also gets the line
  // breaks.
  for (char& c : text)
    if (c == '#') c = '\n';
  std::vector<ButtonRow> buttons = ButtonsOf(style);

  if (Headless()) {
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
    // One-button boxes take no scripted answer, so they do not use up an entry meant for a later
    // box.
    if (buttons.size() > 1) {
      const std::optional<std::string> answer = NextScriptedAnswer("RAZIVORIZ_DIALOG_ANSWERS", ',');
      // A missing or unparsable entry gives 0, which matches no answer code. An answer that none
      // of this box's buttons has is ignored too. Both cases end at the default button.
      const int scripted = answer ? std::atoi(answer->c_str()) : 0;
      for (const ButtonRow& row : buttons)
        if (row.answer == scripted) return scripted;
    }
    return DefaultAnswer(style);
  }

  WindowTable& windows = Windows(engine);
  QWidget* parent = windows.Exists(owner) ? windows.at(owner).form : nullptr;
  QMessageBox messageBox(IconOf(style), QString::fromLocal8Bit(caption.c_str()),
                         QString::fromLocal8Bit(text.c_str()), QMessageBox::NoButton, parent);
  std::vector<QAbstractButton*> shown;
  for (const ButtonRow& row : buttons) shown.push_back(messageBox.addButton(row.button));
  // The default button uses the same clamped index as DefaultAnswer, so the shown box and the
  // headless answer agree.
  messageBox.setDefaultButton(static_cast<QPushButton*>(shown[DefaultButtonIndex(style, shown.size())]));
  if ((style & box::kTopmost) || (style & box::kSystemModal))
    messageBox.setWindowFlag(Qt::WindowStaysOnTopHint, true);
  // kRightToLeft spans two bits, and both must be set.
  if ((style & box::kRightToLeft) == box::kRightToLeft) messageBox.setLayoutDirection(Qt::RightToLeft);
  // The box is application-modal when a system or task modal bit is set or there is no owner.
  // Otherwise it blocks only the owner window.
  messageBox.setWindowModality((style & (box::kSystemModal | box::kTaskModal)) || !parent ? Qt::ApplicationModal
                                                                                          : Qt::WindowModal);
  messageBox.exec();
  QAbstractButton* clicked = messageBox.clickedButton();
  for (size_t i = 0; i < shown.size(); ++i)
    if (shown[i] == clicked) return buttons[i].answer;
  // Closed without a button (Escape or the title bar): Cancel where there is one.
  for (const ButtonRow& row : buttons)
    if (row.answer == box::kIdCancel) return row.answer;
  // Reached only for sets without Cancel. A one-button box answers with its button, while
  // Abort/Retry/Ignore and Yes/No give kIdCancel, a code none of their buttons has.
  return buttons.size() == 1 ? buttons[0].answer : box::kIdCancel;
}

int EngineMessageBox(lang::Engine& engine, std::string& message, unsigned style) {
  return ShowMessageBox(engine, State(engine).title, message, style, 0);
}

int EngineWarning(lang::Engine& engine, std::string& message) {
  return EngineMessageBox(engine, message, box::kWarningStyle);
}

void ProcessPendingMessages() {
  QCoreApplication::sendPostedEvents();
  QCoreApplication::processEvents(QEventLoop::AllEvents);
}

int CountInstances(std::string_view name) { return platform::InstanceRegistry().Count(name); }

std::string LanguageName() { return platform::UserLanguageName(); }

std::optional<QIcon> LoadIconFile(lang::Engine& engine, const std::string& path) {
  const std::string file = package::ScriptPath(path);
  struct stat info {};
  // Only existence is checked. The message names the path as the script wrote it, not the resolved
  // file, and an existing file that holds no image still gives a QIcon.
  if (::stat(file.c_str(), &info) != 0) {
    lang::ReportScriptError(engine, path + " cannot be found.");
    return std::nullopt;
  }
  return QIcon(QString::fromLocal8Bit(file.c_str()));
}

}  // namespace host
