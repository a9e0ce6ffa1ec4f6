// The baseline of the start-up benchmark: a minimal Qt program that shows one
// window and says so on standard output once the window is shown.
#include <QApplication>
#include <QTimer>
#include <QWidget>
#include <cstdio>

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  QWidget window;
  window.resize(200, 100);
  window.show();
  QTimer::singleShot(0, [] {
    std::puts("shown");
    std::fflush(stdout);
    QCoreApplication::quit();
  });
  return QApplication::exec();
}
