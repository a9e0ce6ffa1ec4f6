// The browser form and its page: notifications of the browser engine become the
// script events of the browser, in their order and with their run-now kinds.
#include "browser/webengine/TfBrowser.h"

#include <QApplication>
#include <QDesktopServices>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QStyle>
#include <QTimer>
#include <QWebEngineHttpRequest>
#include <QWebEngineLoadingInfo>
#include <QWebEngineScript>
#include <QWebEngineUrlRequestInterceptor>
#include <QWebEngineView>
#include <array>

#include "browser/CommandLinks.h"
#include "browser/webengine/BrowserInput.h"
#include "browser/webengine/BrowserTable.h"
#include "browser/webengine/PageWait.h"
#include "lang/ControlFlow.h"
#include "lang/Interpreter.h"

namespace browser::webengine {

namespace {

std::string Text(const QString& text) { return text.toLocal8Bit().toStdString(); }

// The site a URL belongs to: scheme, host and port ("file:" for every local file).
QString SiteOf(const QUrl& url) {
  if (url.isLocalFile() || url.scheme() == QLatin1String("file")) return QStringLiteral("file:");
  return url.scheme() + QStringLiteral("://") + url.host() + QLatin1Char(':') + QString::number(url.port());
}

// While the browser is offline, requests for the network fail; local files and
// pages the engine makes itself still load.
class OfflineFilter : public QWebEngineUrlRequestInterceptor {
 public:
  explicit OfflineFilter(TfBrowser& form) : QWebEngineUrlRequestInterceptor(&form), form_(form) {}
  void interceptRequest(QWebEngineUrlRequestInfo& info) override {
    const QString scheme = info.requestUrl().scheme();
    if (form_.offline && scheme != QLatin1String("file") && scheme != QLatin1String("data") &&
        scheme != QLatin1String("about") && scheme != QLatin1String("qrc"))
      info.block(true);
  }

 private:
  TfBrowser& form_;
};

// A new window the browser allowed opens in the desktop's web browser: this page
// takes the first navigation of the new window, hands its URL over and goes away.
// Only web addresses are handed over: a page never gets the desktop to start the
// handler of some other scheme.
class HandOverPage : public QWebEnginePage {
 public:
  using QWebEnginePage::QWebEnginePage;

 protected:
  bool acceptNavigationRequest(const QUrl& url, NavigationType, bool) override {
    const QString scheme = url.scheme();
    if (!handedOver_ && url.isValid() && scheme != QLatin1String("about")) {
      handedOver_ = true;
      if (scheme == QLatin1String("http") || scheme == QLatin1String("https")) QDesktopServices::openUrl(url);
      deleteLater();
    }
    return false;
  }

 private:
  bool handedOver_ = false;
};

}  // namespace

BrowserPage::BrowserPage(TfBrowser& form, QObject* parent) : QWebEnginePage(parent), form_(form) {}

bool BrowserPage::acceptNavigationRequest(const QUrl& url, NavigationType, bool isMainFrame) {
  return form_.BeforeNavigate(url, isMainFrame);
}

QWebEnginePage* BrowserPage::createWindow(WebWindowType) {
  const NotificationScope inside;
  form_.Fire("browser:newwindow", false);
  const std::string lower = [&] {
    std::string u = form_.url.substr(0, 4);
    for (char& c : u) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return u;
  }();
  if (lower == "qel:" || lower == "vur:" || form_.newWindow == '0') return nullptr;
  return new HandOverPage(profile(), &form_);
}

// Page dialogs: without a display, or while the browser is silent, none is shown
// and each answers as if the user had closed it.
void BrowserPage::javaScriptAlert(const QUrl& origin, const QString& text) {
  if (form_.silent || QGuiApplication::platformName() == QLatin1String("offscreen")) return;
  QWebEnginePage::javaScriptAlert(origin, text);
}

bool BrowserPage::javaScriptConfirm(const QUrl& origin, const QString& text) {
  if (form_.silent || QGuiApplication::platformName() == QLatin1String("offscreen")) return false;
  return QWebEnginePage::javaScriptConfirm(origin, text);
}

bool BrowserPage::javaScriptPrompt(const QUrl& origin, const QString& text, const QString& value, QString* answer) {
  if (form_.silent || QGuiApplication::platformName() == QLatin1String("offscreen")) return false;
  return QWebEnginePage::javaScriptPrompt(origin, text, value, answer);
}

TfBrowser::TfBrowser(lang::Engine& engine, int id, QWidget* parent)
    : QWidget(parent), engine_(engine), id_(id), wBrowser_(new QWebEngineView(this)),
      page_(new BrowserPage(*this, wBrowser_)) {
  setWindowFlag(Qt::FramelessWindowHint);
  setAttribute(Qt::WA_DeleteOnClose, false);
  hide();
  page_->setUrlRequestInterceptor(new OfflineFilter(*this));
  wBrowser_->setPage(page_);
  resize(kInitialWidth, kInitialHeight);
  FitControl();
  WatchBrowserInput(engine_, *this);

  connect(page_, &QWebEnginePage::loadingChanged, this, [this](const QWebEngineLoadingInfo& info) { LoadingChanged(info); });
  connect(page_, &QWebEnginePage::loadProgress, this, [this](int progress) {
    progressCurrent = progress;
    progressMax = 100;
    FireAfter({{"browser:download:progress", false}});
  });
  connect(page_, &QWebEnginePage::urlChanged, this, [this](const QUrl& changed) {
    url = Text(changed.toString(QUrl::FullyEncoded));
    FireAfter({{"browser:_navigatecomplete", true}, {"browser:navigatecomplete", false}});
  });
  connect(page_, &QWebEnginePage::titleChanged, this, [this](const QString&) {
    FireAfter({{"browser:titlechange", true}, {"browser:_titlechange", true, true}});
  });
  connect(page_, &QWebEnginePage::linkHovered, this, [this](const QString& link) {
    if (engine_.state.terminating) return;
    statusText = TrimStatusText(Text(link));
    FireAfter({{"browser:statuschange", false}, {"browser:_statuschange", true}});
  });
  connect(page_, &QWebEnginePage::geometryChangeRequested, this,
          [this](const QRect&) { FireAfter({{"browser:clienttohostwindow", false}}); });
}

TfBrowser::~TfBrowser() {
  // The page goes before the view it is shown in.
  wBrowser_->setPage(nullptr);
  delete page_;
  busy_ = false;
  Wake();
}

void TfBrowser::FitControl() {
  BrowserTable& table = Browsers(engine_);
  if (table.scrollBarWidth < 0) table.scrollBarWidth = QApplication::style()->pixelMetric(QStyle::PM_ScrollBarExtent);
  const int extra = scrollBarsShown ? 0 : table.scrollBarWidth;
  wBrowser_->setGeometry(-2, -2, width() + 4 + extra, height() + 4);
}

void TfBrowser::TrustSiteOf(const QUrl& target) { trustedSites_.insert(SiteOf(target)); }

bool TfBrowser::LinkPageTrusted() const { return allLinksTrusted || trustedSites_.count(SiteOf(page_->url())) > 0; }

void TfBrowser::Navigate(const QUrl& target, const QString& frame, bool noHistory, bool noCache) {
  TrustSiteOf(target);
  frameHint_ = frame;
  busy_ = true;
  refused_ = false;
  if (!frame.isEmpty() && !page_->url().isEmpty()) {
    // A named frame of the page shown: the frame loads, the page stays.
    const std::optional<QVariant> found =
        CallPageHelper(page_, "framenavigate", {frame, target.toString(QUrl::FullyEncoded)}, Browsers(engine_).timeoutMs);
    if (found && found->toBool()) {
      busy_ = false;  // the frame's loading does not make the page busy
      return;
    }
  }
  if (noHistory && !page_->url().isEmpty()) {
    // The page replaces the one shown, which leaves the history.
    const QString literal = QString::fromUtf8(QJsonDocument(QJsonArray{target.toString(QUrl::FullyEncoded)})
                                                  .toJson(QJsonDocument::Compact));
    page_->runJavaScript(QStringLiteral("location.replace(") + literal + QStringLiteral("[0])"),
                         QWebEngineScript::ApplicationWorld);
    return;
  }
  QWebEngineHttpRequest request(target);
  if (noCache) {
    request.setHeader("Cache-Control", "no-cache");
    request.setHeader("Pragma", "no-cache");
  }
  page_->load(request);
}

bool TfBrowser::Fire(const char* name, bool runNow, bool appendWindowName) {
  if (engine_.state.terminating) return false;
  return lang::FireEvent(engine_, name, runNow, id_, appendWindowName) == 1;
}

bool TfBrowser::BeforeNavigate(const QUrl& target, bool isMainFrame) {
  const NotificationScope inside;
  BrowserTable& table = Browsers(engine_);
  table.eventFrame = isMainFrame ? std::string() : Text(frameHint_);
  const std::string address = Text(QString::fromLatin1(target.toEncoded()));
  bool accept = true;
  if (IsCommandLink(address)) {
    accept = false;
    if (LinkPageTrusted()) {
      statusText = LinkText(address);
      // The link runs once the browser engine has its answer: script that runs
      // from here may navigate or wait for the page again.
      RunSoon(this, [this, linkText = statusText] { RunCommandLink(linkText); });
    }
  } else if (IsMailLink(address)) {
    accept = false;
    if (table.manualMailto) {
      mailAddress = address.substr(7);
      Fire("browser:mailtorequest", false);
    } else {
      QProcess::startDetached(QStringLiteral("xdg-open"), {QString::fromLatin1(target.toEncoded())});
    }
  } else {
    url = address;
    cancel = false;
    Fire("browser:beforenavigate", false);
    Fire("browser:_beforenavigate", true);
    accept = !cancel;
  }
  if (!accept && isMainFrame) {
    refused_ = true;
    busy_ = false;
    Wake();
  }
  return accept;
}

void TfBrowser::FireAfter(std::vector<Raise> events, std::function<void()> then) {
  RunSoon(this, [this, events = std::move(events), then = std::move(then)] {
    for (const Raise& event : events) Fire(event.name, event.runNow, event.appendWindowName);
    if (then) then();
  });
}

void TfBrowser::RunCommandLink(const std::string& linkText) {
  if (Fire("browser:qelcommand", true)) return;
  if (Browsers(engine_).manualCommand) return;
  const LinkCall call = SplitLinkText(linkText);
  std::array<std::string, lang::CommandRecord::kParams> arguments;
  arguments[0] = call.argument;
  if (engine_.state.terminating) return;
  if (lang::CallFunctionFromHost(engine_, call.function, arguments) == 0) Fire("browser:command:error", false);
}

void TfBrowser::LoadingChanged(const QWebEngineLoadingInfo& info) {
  switch (info.status()) {
    case QWebEngineLoadingInfo::LoadStartedStatus:
      busy_ = true;
      refused_ = false;
      FireAfter({{"browser:download:begin", false}});
      return;
    case QWebEngineLoadingInfo::LoadSucceededStatus:
      busy_ = false;
      Wake();
      FireAfter({{"browser:download:complete", false},
                 {"browser:documentcomplete", false},
                 {"browser:_documentcomplete", true}});
      return;
    case QWebEngineLoadingInfo::LoadStoppedStatus:
      busy_ = false;
      Wake();
      FireAfter({{"browser:download:complete", false}});
      return;
    case QWebEngineLoadingInfo::LoadFailedStatus: {
      busy_ = false;
      Wake();
      FireAfter({{"browser:download:complete", false}});
      if (refused_) return;  // the engine or the script refused it: no error
      BrowserTable& table = Browsers(engine_);
      table.eventFrame.clear();
      table.errorStatus = std::to_string(info.errorCode());
      cancel = false;
      FireAfter({{"browser:navigate:error", true}}, [this] {
        if (cancel) page_->triggerAction(QWebEnginePage::Stop);
      });
      return;
    }
  }
}

}  // namespace browser::webengine
