// One embedded browser: the borderless form TfBrowser placed inside a script
// window, holding the web view wBrowser at (-2, -2) and 4 pixels larger than the
// form (wider still when the scroll bars are hidden), and the page that turns the
// browser engine's notifications into script events.
//
// Notifications become events once the browser engine's call has returned, in
// their order, except a navigation request, which waits for
// "browser:_beforenavigate" to allow or cancel it: inside that one the page
// cannot be waited for (see NotificationScope).
//
// Pages never reach the engine except through "qel:" command links the user
// follows: no object of the engine is exposed to page script, and a command link
// counts only on a page of a site the script itself opened (unless the script
// allows links from every page).
#pragma once
#include <QWebEnginePage>
#include <QWidget>
#include <functional>
#include <set>
#include <vector>
#include <string>

#include "lang/Engine.h"

class QWebEngineView;
class QWebEngineLoadingInfo;

namespace browser::webengine {

class TfBrowser;

class BrowserPage : public QWebEnginePage {
 public:
  BrowserPage(TfBrowser& form, QObject* parent);

 protected:
  bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override;
  QWebEnginePage* createWindow(WebWindowType type) override;
  void javaScriptAlert(const QUrl& origin, const QString& text) override;
  bool javaScriptConfirm(const QUrl& origin, const QString& text) override;
  bool javaScriptPrompt(const QUrl& origin, const QString& text, const QString& value, QString* answer) override;

 private:
  TfBrowser& form_;
};

class TfBrowser : public QWidget {
 public:
  static constexpr int kInitialWidth = 626;
  static constexpr int kInitialHeight = 204;

  TfBrowser(lang::Engine& engine, int id, QWidget* parent);
  ~TfBrowser() override;

  int id() const { return id_; }
  QWebEngineView* view() const { return wBrowser_; }
  BrowserPage* page() const { return page_; }

  // Places the view at (-2, -2), 4 pixels larger than the form, plus the
  // scroll-bar width when the scroll bars are hidden.
  void FitControl();
  // Starts loading a URL (into the named frame when one is given and found) and
  // marks the browser busy until the page has loaded, failed or stopped.
  void Navigate(const QUrl& url, const QString& frame, bool noHistory, bool noCache);
  bool busy() const { return busy_; }
  // Remembers the site of a URL the script opened: command links count on its pages.
  void TrustSiteOf(const QUrl& url);

  // Browser state read and set by statements and notifications.
  bool cancel = false;            // set by "cancel" during a navigation event
  char newWindow = '\0';          // "0" refuses new windows
  bool scrollBarsShown = true;
  bool silent = false;            // page dialogs answered without showing them
  bool offline = false;           // nothing is fetched from the network
  bool allLinksTrusted = false;   // command links count on every page
  std::string statusText;
  std::string url;
  std::string mailAddress;
  int progressCurrent = 0;
  int progressMax = 0;

 private:
  friend class BrowserPage;
  bool BeforeNavigate(const QUrl& target, bool isMainFrame);
  void RunCommandLink(const std::string& linkText);
  void LoadingChanged(const QWebEngineLoadingInfo& info);
  bool Fire(const char* name, bool runNow, bool appendWindowName = false);
  // Raises events once the browser engine's notification has returned: script
  // run from there may wait for the page again, which it cannot do inside one.
  struct Raise {
    const char* name;
    bool runNow;
    bool appendWindowName = false;
  };
  void FireAfter(std::vector<Raise> events, std::function<void()> then = {});
  bool LinkPageTrusted() const;

  lang::Engine& engine_;
  int id_;
  QWebEngineView* wBrowser_;
  BrowserPage* page_;
  bool busy_ = false;
  bool refused_ = false;           // a navigation was refused since the last load began
  std::set<QString> trustedSites_;
  QString frameHint_;              // the frame a statement navigated last
};

}  // namespace browser::webengine
