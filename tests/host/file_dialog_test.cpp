// The file dialogs on a real display: a save dialog gets the script's filters (odd
// entries included), its chosen filter is kept for "getfilter", and the current
// folder is the working folder again afterwards, wherever the user went.
#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTimer>
#include <functional>
#include <memory>

#include "HostFixture.h"

namespace hosttest {
namespace {

using DisplayFileDialogTest = HostTest;

// Once the file dialog has been shown for a moment, calls `answer` with it and closes
// it as accepted right away (the user's OK; nothing else happens in between, so the
// dialog's own loading of folders cannot undo the answer). Any dialog still open
// after ten seconds is rejected, so the test cannot hang.
void AnswerDialog(std::function<void(QFileDialog*)> answer) {
  auto* poll = new QTimer;
  QObject::connect(poll, &QTimer::timeout, [poll, answer] {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
      auto* dialog = qobject_cast<QFileDialog*>(widget);
      if (!dialog || !dialog->isVisible()) continue;
      poll->stop();
      poll->deleteLater();
      QTimer::singleShot(300, dialog, [dialog, answer] {
        answer(dialog);
        static_cast<QDialog*>(dialog)->done(QDialog::Accepted);
      });
      return;
    }
  });
  poll->start(50);
  QTimer::singleShot(10000, [] {
    if (QWidget* modal = QApplication::activeModalWidget()) QMetaObject::invokeMethod(modal, "reject");
  });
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
    // The name typed into the dialog's name box, as the user would.
    if (auto* name = dialog->findChild<QLineEdit*>("fileNameEdit")) name->setText(elsewhere.path() + "/picture");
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
