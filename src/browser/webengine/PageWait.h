// Waiting for the browser engine while the application goes on: "navigate" waits
// for the page to load and page access waits for the answer of page script, each
// in a local event loop bounded by a time-out, so timers and events (browser
// events included) run meanwhile, nested in the waiting statement.
#pragma once
#include <QString>
#include <QVariant>
#include <QVariantList>
#include <functional>
#include <optional>

class QWebEnginePage;

namespace browser::webengine {

// Runs the application's loop until done() holds or timeoutMs have passed; true
// when done() holds. Wakes up whenever Wake() is called, so done() is checked
// again at once.
bool WaitFor(const std::function<bool()>& done, int timeoutMs);
// Tells every waiting loop to look at its condition again.
void Wake();

// While the browser engine waits for the engine's answer to one of its calls (a
// navigation request), it answers nothing else: waits made meanwhile end at once,
// with what is there (page script gives no answer, "navigate" only starts).
class NotificationScope {
 public:
  NotificationScope();
  ~NotificationScope();
  NotificationScope(const NotificationScope&) = delete;
  NotificationScope& operator=(const NotificationScope&) = delete;
};

// Runs work from the loop soon, outside the current call. A timer of 1 ms rather
// than a posted call: events posted while one posted call is delivered wait until
// it ends, and the browser engine's own work arrives that way (WaitFor delivers
// them itself as well).
void RunSoon(QObject* context, std::function<void()> work);

// Where page script runs: the page's own world (its scripts see what runs there)
// or a world of the engine's own, which shares the page's elements but none of
// its script variables, so a page cannot change what the engine's helpers do.
enum class ScriptWorld { kPage, kEngine };

// Runs script code in the page and waits for its answer: the value of the last
// expression, or nothing when the page gave none in time (or the page is gone).
std::optional<QVariant> RunPageScript(QWebEnginePage* page, const QString& code, ScriptWorld world,
                                      int timeoutMs);

// Calls one of the engine's page helpers (PageHelpers.h) by name with the
// arguments given, in the engine's world, and waits for the answer.
std::optional<QVariant> CallPageHelper(QWebEnginePage* page, const char* helper, const QVariantList& arguments,
                                       int timeoutMs);

}  // namespace browser::webengine
