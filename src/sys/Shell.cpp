// Shell execution on the desktop (see Shell.h).
#include "sys/Shell.h"

#include <sys/stat.h>
#include <unistd.h>

#include <QDesktopServices>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>

namespace sys {

namespace {

// Script texts are treated as local 8-bit bytes, and SplitParameters converts each word back with
// the same codec.
QString Text(const std::string& text) { return QString::fromLocal8Bit(text.c_str()); }

// A missing path gives false, and because stat follows symbolic links, a link to a folder counts
// as a folder.
bool IsFolder(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// Anything with "://" in it, or starting with "mailto:", skips every file check below and goes
// straight to the desktop's URL handler.
bool LooksLikeAddress(const std::string& file) {
  return file.find("://") != std::string::npos || file.rfind("mailto:", 0) == 0;
}

}  // namespace

// QProcess::splitCommand groups quoted words and drops the quotes, so `run "my file"` gives the
// two words "run" and "my file".
std::vector<std::string> SplitParameters(const std::string& parameters) {
  std::vector<std::string> words;
  for (const QString& word : QProcess::splitCommand(Text(parameters))) words.push_back(word.toLocal8Bit().toStdString());
  return words;
}

int ShellOpen(const std::string& file, const std::vector<std::string>& arguments, const std::string& folder) {
  if (file.empty()) return kShellFileNotFound;
  // The folder is checked first, so a bad folder gives 3 even when the file is missing too.
  if (!folder.empty() && !IsFolder(folder)) return kShellPathNotFound;
  if (LooksLikeAddress(file))
    return QDesktopServices::openUrl(QUrl(Text(file))) ? kShellSuccess : kShellNoAssociation;

  QFileInfo info(Text(file));
  QString program;
  // An existing folder, or a file without execute permission, leaves program empty and is opened
  // by the desktop handler below.
  if (info.exists()) {
    if (info.isFile() && info.isExecutable()) program = info.absoluteFilePath();
  } else if (file.find('/') == std::string::npos) {
    program = QStandardPaths::findExecutable(Text(file));
    if (program.isEmpty()) return kShellFileNotFound;
  } else {
    return kShellFileNotFound;
  }
  if (program.isEmpty())  // a document or a folder: the desktop's handler opens it
    return QDesktopServices::openUrl(QUrl::fromLocalFile(info.absoluteFilePath())) ? kShellSuccess
                                                                                    : kShellNoAssociation;
  QStringList list;
  for (const std::string& argument : arguments) list << Text(argument);
  // A failed start is reported as access denied (5).
  return QProcess::startDetached(program, list, Text(folder)) ? kShellSuccess : kShellAccessDenied;
}

int ShellPrint(const std::string& file) {
  if (!QFileInfo::exists(Text(file))) return kShellFileNotFound;
  // Without lp on PATH the result is 31.
  QString printer = QStandardPaths::findExecutable(QStringLiteral("lp"));
  if (printer.isEmpty()) return kShellNoAssociation;
  return QProcess::startDetached(printer, {Text(file)}) ? kShellSuccess : kShellAccessDenied;
}

int ShellExplore(const std::string& folder) {
  if (!IsFolder(folder)) return kShellPathNotFound;
  return QDesktopServices::openUrl(QUrl::fromLocalFile(Text(folder))) ? kShellSuccess : kShellNoAssociation;
}

}  // namespace sys
