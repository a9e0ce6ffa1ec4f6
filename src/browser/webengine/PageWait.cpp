// Local event loops bounded by a time-out, and page script run synchronously
// (see PageWait.h).
#include "browser/webengine/PageWait.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPointer>
#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <memory>
#include <vector>

#include "browser/webengine/PageHelpers.h"

namespace browser::webengine {

namespace {

// The loops of the waits in progress, innermost last.
std::vector<QEventLoop*>& WaitingLoops() {
  static std::vector<QEventLoop*> loops;
  return loops;
}

int notificationDepth = 0;

}  // namespace

NotificationScope::NotificationScope() { ++notificationDepth; }
NotificationScope::~NotificationScope() { --notificationDepth; }

void Wake() {
  for (QEventLoop* loop : WaitingLoops()) loop->quit();
}

bool WaitFor(const std::function<bool()>& done, int timeoutMs) {
  const QDeadlineTimer deadline(timeoutMs < 0 ? 0 : timeoutMs);
  while (!done()) {
    if (deadline.hasExpired() || notificationDepth > 0) return false;
    QEventLoop loop;
    QTimer limit;
    limit.setSingleShot(true);
    QObject::connect(&limit, &QTimer::timeout, &loop, &QEventLoop::quit);
    limit.start(static_cast<int>(std::max<qint64>(1, deadline.remainingTime())));
    // Events posted while a posted call is delivered are held back until it
    // returns, and the browser engine's own work arrives that way: a wait made
    // from a posted call (a host event raised so) delivers them itself.
    QCoreApplication::sendPostedEvents();
    WaitingLoops().push_back(&loop);
    loop.exec();
    WaitingLoops().pop_back();
  }
  return true;
}

void RunSoon(QObject* context, std::function<void()> work) { QTimer::singleShot(1, context, std::move(work)); }

std::optional<QVariant> RunPageScript(QWebEnginePage* page, const QString& code, ScriptWorld world,
                                      int timeoutMs) {
  if (!page) return std::nullopt;
  auto answer = std::make_shared<std::optional<QVariant>>();
  const quint32 worldId = world == ScriptWorld::kPage ? QWebEngineScript::MainWorld : QWebEngineScript::ApplicationWorld;
  page->runJavaScript(code, worldId, [answer](const QVariant& value) {
    *answer = value;
    Wake();
  });
  QPointer<QWebEnginePage> alive(page);
  WaitFor([&] { return answer->has_value() || !alive; }, timeoutMs);
  return *answer;
}

std::optional<QVariant> CallPageHelper(QWebEnginePage* page, const char* helper, const QVariantList& arguments,
                                       int timeoutMs) {
  // The arguments travel as a JSON array, which is also a script literal: no text
  // of the script's ever becomes page code.
  const QByteArray json = QJsonDocument(QJsonArray::fromVariantList(arguments)).toJson(QJsonDocument::Compact);
  const QString code = QStringLiteral("(function(){") + QString::fromUtf8(kPageHelpers) +
                       QStringLiteral("return helpers.") + QString::fromLatin1(helper) + QStringLiteral(".apply(null,") +
                       QString::fromUtf8(json) + QStringLiteral(");})()");
  return RunPageScript(page, code, ScriptWorld::kEngine, timeoutMs);
}

}  // namespace browser::webengine
