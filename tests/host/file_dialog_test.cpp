// The file dialogs on a real display: a save dialog gets the script's filters (odd
// entries included), its chosen filter is kept for "getfilter", and the current
// folder is the working folder again afterwards, wherever the user went.
#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QTemporaryDir>
#include <QTimer>
#include <functional>
#include <memory>

#include "HostFixture.h"

namespace hosttest {
namespace {

using DisplayFileDialogTest = HostTest;

// Calls `answer` with the file dialog once it is shown (looked for every 50 ms for
// at most five seconds, after which any dialog is rejected so the test cannot hang).
void AnswerDialog(std::function<void(QFileDialog*)> answer) {
  auto* poll = new QTimer;
  auto tries = std::make_shared<int>(0);
  QObject::connect(poll, &QTimer::timeout, [poll, tries, answer] {
    QFileDialog* shown = nullptr;
    for (QWidget* widget : QApplication::topLevelWidgets())
      if (auto* dialog = qobject_cast<QFileDialog*>(widget); dialog && dialog->isVisible()) shown = dialog;
    if (shown) answer(shown);
    if (shown || ++*tries > 100) {
      if (QWidget* modal = QApplication::activeModalWidget()) QMetaObject::invokeMethod(modal, "reject");
      poll->deleteLater();
      poll->stop();
    }
  });
  poll->start(50);
}

TEST_F(DisplayFileDialogTest, SaveDialogKeepsFilterAndWorkingFolder) {
  if (QGuiApplication::platformName() == "offscreen") GTEST_SKIP() << "needs a display (runs under xvfb)";
  QTemporaryDir working, elsewhere;
  host::State(engine).workingFolder = QDir(working.path()).absolutePath().toStdString() + "/";
  QDir::setCurrent(working.path());
  QStringList filtersShown;
  AnswerDialog([&](QFileDialog* dialog) {
    filtersShown = dialog->nameFilters();
    QDir::setCurrent(elsewhere.path());  // as a dialog that moved the process would
    dialog->selectNameFilter(filtersShown.value(1));
    dialog->selectFile(elsewhere.path() + "/picture");
    QMetaObject::invokeMethod(dialog, "accept");
  });
  Run({"&f[0] = \"Text\"", "&f[1] = \"*.txt\"", "&f[2] = \"Pictures\"", "&f[3] = \"*.bmp;*.jpg\"",
       "&f[4] = \"Lonely\"", "note.path(disk.dialogbox.save(\"Save\", \"\", \"f\", \"bmp\"))",
       "note.filter(disk.dialogbox.save.getfilter())"});
  EXPECT_EQ(filtersShown, (QStringList{"Text (*.txt)", "Pictures (*.bmp *.jpg)", "Lonely (*)"}));
  EXPECT_EQ(Notes(), "path=" + elsewhere.path().toStdString() + "/picture.bmp,filter=2");
  EXPECT_EQ(QDir::currentPath(), QDir(working.path()).absolutePath());
}

}  // namespace
}  // namespace hosttest
