// The file and folder dialogs, reached through the disk command: "disk"
// "dialogbox" with word 3 "open", "save" or "folder". One open dialog and one save
// dialog are made on first use and kept, with their last filters and folders.
// Qt shows the desktop's own dialogs (through its portal) where it offers them.
// Without a display the answers come from RAZIVORIZ_FILE_ANSWERS.
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <optional>
#include <memory>
#include <string>
#include <vector>

#include "host/HostState.h"
#include "host/ScriptedAnswers.h"
#include "host/TrazIvorizWin.h"
#include "host/WindowTable.h"
#include "lang/CommandTable.h"
#include "lang/Params.h"
#include "package/ScriptPath.h"
#include "sys/SysCommands.h"

namespace sys {

using lang::Engine;
using lang::Result;

namespace {

// What several chosen files are joined with in the result.
constexpr char kPathJoin[] = "^^";

struct DialogState : lang::SubsystemState {
  std::unique_ptr<QFileDialog> open;
  std::unique_ptr<QFileDialog> save;
  int lastSaveFilter = 1;  // 1 for the first filter
};

DialogState& Dialogs(Engine& e) { return e.State<DialogState>(); }

QString Local(const std::string& text) { return QString::fromLocal8Bit(text.c_str()); }
std::string LocalText(const QString& text) { return text.toLocal8Bit().toStdString(); }

// The filters of the array named by p3: pairs of description and patterns
// ("*.txt;*.doc"). A description without patterns, or "*.*", means every file.
// An array holding nothing gives no filters (the dialog keeps the ones it had).
QStringList FiltersParam(Engine& e, int n) {
  const std::vector<std::string>& items = e.variables.at(e.variables.FindOrCreate(lang::Param(e, n))).elements;
  QStringList filters;
  if (items.size() == 1 && items[0].empty()) return filters;
  for (size_t i = 0; i < items.size(); i += 2) {
    QStringList patterns;
    const std::string patternText = i + 1 < items.size() ? items[i + 1] : std::string();
    for (const QString& pattern : Local(patternText).split(u';', Qt::SkipEmptyParts)) {
      const QString trimmed = pattern.trimmed();
      if (!trimmed.isEmpty()) patterns << (trimmed == QLatin1String("*.*") ? QStringLiteral("*") : trimmed);
    }
    if (patterns.isEmpty()) patterns << QStringLiteral("*");
    filters << Local(items[i]) + QStringLiteral(" (") + patterns.join(u' ') + u')';
  }
  return filters;
}

// The patterns of a Qt name filter ("Text (*.txt *.doc)").
QStringList PatternsOf(const QString& filter) {
  const qsizetype open = filter.lastIndexOf(u'(');
  return filter.mid(open + 1).chopped(1).split(u' ', Qt::SkipEmptyParts);
}

// After any dialog, relative paths mean the working folder again, whatever the
// user browsed to.
void BackToWorkingFolder(Engine& e) {
  const std::string& folder = host::State(e).workingFolder;
  if (!folder.empty()) QDir::setCurrent(Local(folder));
}

// p1 title, p2 start folder, p3 filter array, p4 default extension, p5 file name.
void Prepare(Engine& e, QFileDialog& dialog) {
  dialog.setWindowTitle(Local(lang::Param(e, 1)));
  if (lang::Given(e, 2)) dialog.setDirectory(Local(package::PathParam(e, 2)));
  const QStringList filters = FiltersParam(e, 3);
  if (!filters.isEmpty()) dialog.setNameFilters(filters);
  QString extension = Local(lang::Param(e, 4));
  if (extension.startsWith(u'.')) extension.remove(0, 1);
  dialog.setDefaultSuffix(extension);
  dialog.selectFile(Local(package::PathParam(e, 5)));
}

// The user's answer: the chosen paths, or nothing when cancelled.
std::optional<QStringList> Ask(QFileDialog& dialog) {
  if (host::Headless()) {
    const std::optional<std::string> answer = host::NextScriptedAnswer("RAZIVORIZ_FILE_ANSWERS", '|');
    if (!answer || answer->empty()) return std::nullopt;
    return Local(*answer).split(QLatin1String(kPathJoin));
  }
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
  return dialog.selectedFiles();
}

QFileDialog& DialogIn(std::unique_ptr<QFileDialog>& slot) {
  if (!slot) slot = std::make_unique<QFileDialog>();
  return *slot;
}

// p6 "1": several files may be chosen; the result joins their paths with "^^".
Result Open(Engine& e) {
  QFileDialog& dialog = DialogIn(Dialogs(e).open);
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  dialog.setFileMode(lang::FlagParam(e, 6) ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
  Prepare(e, dialog);
  const std::optional<QStringList> chosen = Ask(dialog);
  BackToWorkingFolder(e);
  return chosen ? LocalText(chosen->join(QLatin1String(kPathJoin))) : std::string();
}

// The filter the chosen name matches (1 for the first), as the save dialog's filter
// box would show it; 1 when none does.
int FilterIndexOf(const QStringList& filters, const QString& path) {
  const QString name = QFileInfo(path).fileName();
  for (qsizetype i = 0; i < filters.size(); ++i)
    if (QDir::match(PatternsOf(filters[i]), name)) return static_cast<int>(i) + 1;
  return 1;
}

Result SaveDialog(Engine& e) {
  DialogState& state = Dialogs(e);
  QFileDialog& dialog = DialogIn(state.save);
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setFileMode(QFileDialog::AnyFile);
  Prepare(e, dialog);
  std::optional<QStringList> chosen = Ask(dialog);
  BackToWorkingFolder(e);
  if (!chosen) return std::string();
  QString path = chosen->front();
  if (host::Headless()) {
    // A name typed without an extension takes the default one, as in the dialog.
    if (!dialog.defaultSuffix().isEmpty() && QFileInfo(path).suffix().isEmpty())
      path += u'.' + dialog.defaultSuffix();
    state.lastSaveFilter = FilterIndexOf(dialog.nameFilters(), path);
  } else {
    state.lastSaveFilter = static_cast<int>(dialog.nameFilters().indexOf(dialog.selectedNameFilter())) + 1;
    if (state.lastSaveFilter < 1) state.lastSaveFilter = 1;
  }
  return LocalText(path);
}

Result SaveFilter(Engine& e) { return std::to_string(Dialogs(e).lastSaveFilter); }

// "save" "getfilter" reads the last filter; "save" with any other word 4 asks.
Result Save(Engine& e) {
  if (e.record.word(4) == "getfilter") return SaveFilter(e);
  return SaveDialog(e);
}

// p1 owner window (none when it names none), p2 prompt, p4 folder selected at
// start, p5 "1" shows files too. p3 (the dialog's style) and p6 (an edit box) ask
// for what Qt's folder dialog always has.
Result Folder(Engine& e) {
  const int owner = lang::Given(e, 1) ? host::ResolveWindowReference(e, lang::Param(e, 1)) : -1;
  host::WindowTable& windows = host::Windows(e);
  QFileDialog dialog(windows.Exists(owner) ? windows.at(owner).form : nullptr);
  dialog.setWindowTitle(Local(lang::Param(e, 2)));
  dialog.setFileMode(QFileDialog::Directory);
  dialog.setOption(QFileDialog::ShowDirsOnly, !lang::FlagParam(e, 5));
  if (lang::Given(e, 4)) dialog.setDirectory(Local(package::PathParam(e, 4)));
  const std::optional<QStringList> chosen = Ask(dialog);
  BackToWorkingFolder(e);
  return chosen ? LocalText(chosen->front()) : std::string();
}

constexpr lang::SubCommand kDialogWords[] = {
    {"folder", Folder},  // choose a folder
    {"open", Open},      // choose one file or several
    {"save", Save},      // choose a file name to write; "getfilter"
};

Result Dialogbox(Engine& e) { return lang::DispatchSubCommand(e, kDialogWords, 3); }

constexpr lang::SubCommand kDiskRows[] = {{"dialogbox", Dialogbox}};

}  // namespace

void OpenFileDialogs(lang::Engine& engine) { engine.commands.Extend("disk", kDiskRows); }

}  // namespace sys
