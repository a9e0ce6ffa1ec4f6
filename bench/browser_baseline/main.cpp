// The baseline of the browser benchmark: a minimal Qt program that shows one web
// view, loads the page named by argument 1 and says "loaded" on standard output
// once the page has loaded.
#include <unistd.h>

#include <QApplication>
#include <QWebEngineView>
#include <cstdio>

int main(int argc, char** argv) {
  if (argc < 2) return 1;
  // Chromium refuses to start as root with its sandbox (as in the engine).
  if (::geteuid() == 0) qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
  QApplication application(argc, argv);
  QWebEngineView view;
  view.resize(400, 300);
  view.show();
  QObject::connect(&view, &QWebEngineView::loadFinished, [](bool ok) {
    std::puts(ok ? "loaded" : "failed");
    std::fflush(stdout);
    QCoreApplication::quit();
  });
  view.load(QUrl::fromLocalFile(QString::fromLocal8Bit(argv[1])));
  return QApplication::exec();
}
