// Fixture of the browser tests: the host fixture with window 0 shown (400 by
// 300), the browser plugin loaded from the build's plugin folder, local pages
// written into a folder of the test's own, and a loopback HTTP peer for pages of
// another site and for a page that never finishes loading.
#pragma once
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <functional>
#include <map>

#include "host/HostFixture.h"

namespace browsertest {

// Answers GET requests with the page stored for the path; a path it holds no page
// for is never answered (the connection stays open).
class HttpPeer {
 public:
  HttpPeer() {
    server_.listen(QHostAddress::LocalHost);
    QObject::connect(&server_, &QTcpServer::newConnection, [this] {
      while (QTcpSocket* socket = server_.nextPendingConnection()) {
        QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] { Answer(*socket); });
      }
    });
  }
  void Serve(const QString& path, const QByteArray& html) { pages_[path] = html; }
  QString Url(const QString& path) const {
    return QStringLiteral("http://127.0.0.1:%1%2").arg(server_.serverPort()).arg(path);
  }

 private:
  void Answer(QTcpSocket& socket) {
    const QByteArray request = socket.readAll();
    const QList<QByteArray> words = request.split(' ');
    if (words.size() < 2) return;
    auto page = pages_.find(QString::fromLatin1(words[1]));
    if (page == pages_.end()) return;
    socket.write("HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nConnection: close\r\nContent-Length: " +
                 QByteArray::number(page->second.size()) + "\r\n\r\n" + page->second);
    socket.disconnectFromHost();
  }

  QTcpServer server_;
  std::map<QString, QByteArray> pages_;
};

class BrowserTest : public hosttest::HostTest {
 protected:
  BrowserTest() { main = MakeWindow(0, 0, 0, 400, 300); }

  // Writes a page into the test's folder; its path as a script may name it.
  std::string Page(const std::string& name, const std::string& html) {
    QFile file(folder.filePath(QString::fromStdString(name)));
    file.open(QIODevice::WriteOnly);
    file.write(html.data(), static_cast<qint64>(html.size()));
    return file.fileName().toStdString();
  }

  // The widget the page of browser `id` is drawn in (made as the page loads).
  QWidget* PageWidget(int id = 0) {
    const QList<QWidget*> views = ViewsIn(main);
    if (id >= views.size()) return nullptr;
    return views[id]->focusProxy() ? views[id]->focusProxy() : views[id];
  }
  QWidget* View(int id = 0) { return ViewsIn(main).value(id); }

  // Runs the loop, with its idle passes, until the condition holds or the time
  // has passed.
  bool WaitUntil(const std::function<bool()>& condition, int milliseconds = 5000) {
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
      if (timer.elapsed() > milliseconds) return false;
      QTest::qWait(5);
      idle.MyIdleHandler();
    }
    return true;
  }

  // The notes once one that starts with `last` has arrived (or the time is up).
  std::string NotesAfter(const std::string& last) {
    WaitUntil([&] {
      for (const std::string& note : engine.State<hosttest::NoteLog>().notes)
        if (note.rfind(last, 0) == 0) return true;
      return false;
    });
    return Notes();
  }

  // The notes once `count` have arrived, in sorted order.
  std::string SortedNotes(size_t count) {
    std::vector<std::string>& notes = engine.State<hosttest::NoteLog>().notes;
    WaitUntil([&] { return notes.size() >= count; });
    std::sort(notes.begin(), notes.end());
    return Notes();
  }

  QTemporaryDir folder;
  host::TrazIvorizWin* main;

 private:
  static QList<QWidget*> ViewsIn(QWidget* form) {
    QList<QWidget*> views;
    for (QWidget* widget : form->findChildren<QWidget*>())
      if (QByteArray(widget->metaObject()->className()) == "QWebEngineView") views.push_back(widget);
    return views;
  }
};

}  // namespace browsertest
