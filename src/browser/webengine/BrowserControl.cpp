// Statements that place, show and drive one browser: position and size, the
// scroll bars, navigation and history, zoom, printing, saving and copying the
// page into an image.
#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QImage>
#include <QPageSetupDialog>
#include <QPrintDialog>
#include <QPrinter>
#include <QWebEngineHistory>
#include <QWebEngineView>
#include <algorithm>
#include <cstring>

#include "browser/webengine/BrowserCommand.h"
#include "browser/webengine/PageWait.h"
#include "gfx/DrawCommand.h"
#include "host/ScriptedAnswers.h"
#include "lang/Interpreter.h"
#include "lang/Params.h"

namespace browser::webengine {

namespace {

using lang::Engine;
using lang::Result;

// The largest width or height of a browser: the page is drawn into a surface of
// the browser's size, so a size a script gives is bounded.
constexpr int kLargestSide = 16384;
int Side(int value) { return std::clamp(value, 0, kLargestSide); }

// Text sizes of "zoom", smallest (0) to largest (4), as page zoom factors.
constexpr double kZoomFactors[] = {0.7, 0.85, 1.0, 1.2, 1.5};

Result Pos(Engine& e) {
  TfBrowser& form = Current(e);
  form.setGeometry(lang::IntParam(e, 1, form.x()), lang::IntParam(e, 2, form.y()),
                   Side(lang::IntParam(e, 3, form.width())), Side(lang::IntParam(e, 4, form.height())));
  form.FitControl();
  QCoreApplication::processEvents();
  return std::nullopt;
}

// "left", "top", "width", "height": read with p1 empty, else set and re-fit.
template <int (QWidget::*Read)() const, void (*Write)(QWidget&, int)>
Result Dimension(Engine& e) {
  TfBrowser& form = Current(e);
  if (!lang::Given(e, 1)) return lang::IntegerText((form.*Read)());
  Write(form, lang::IntParam(e, 1, (form.*Read)()));
  form.FitControl();
  return std::nullopt;
}
void SetLeft(QWidget& w, int v) { w.move(v, w.y()); }
void SetTop(QWidget& w, int v) { w.move(w.x(), v); }
void SetWidth(QWidget& w, int v) { w.resize(Side(v), w.height()); }
void SetHeight(QWidget& w, int v) { w.resize(w.width(), Side(v)); }

Result Zoom(Engine& e) {
  const int level = lang::IntParam(e, 1, 2);
  if (level >= 0 && level < static_cast<int>(std::size(kZoomFactors)))
    Current(e).page()->setZoomFactor(kZoomFactors[level]);
  return std::nullopt;
}

Result Repaint(Engine& e) {
  Current(e).view()->update();
  return std::nullopt;
}

Result ScrollBar(Engine& e) {
  if (e.record.word(4) != "visible") return lang::UserFunctionFallback(e);
  TfBrowser& form = Current(e);
  form.scrollBarsShown = lang::FlagParam(e, 1);
  form.FitControl();
  form.show();
  return std::nullopt;
}

// Returns once the page has loaded, failed or was refused, or when the time-out
// has passed (the page then goes on loading); the loop runs meanwhile.
Result Navigate(Engine& e) {
  TfBrowser& form = Current(e);
  QPointer<TfBrowser> alive(&form);
  const QUrl url = QUrl::fromUserInput(PageText(lang::Param(e, 1)), QDir::currentPath(), QUrl::AssumeLocalFile);
  form.Navigate(url, PageText(lang::Param(e, 2)), lang::FlagParam(e, 3), lang::FlagParam(e, 4));
  WaitFor([&] { return !alive || !alive->busy() || e.state.terminating; }, Browsers(e).timeoutMs);
  return std::nullopt;
}

template <QWebEnginePage::WebAction action>
Result Action(Engine& e) {
  Current(e).page()->triggerAction(action);
  return std::nullopt;
}

// There is no home page on this desktop: "gohome" shows an empty page.
Result GoHome(Engine& e) {
  Current(e).Navigate(QUrl(QStringLiteral("about:blank")), {}, false, false);
  return std::nullopt;
}

// Nor a search page: "gosearch" does nothing.
Result GoSearch(Engine&) { return std::nullopt; }

Result Silent(Engine& e) {
  Current(e).silent = lang::FlagParam(e, 1);
  return std::nullopt;
}

Result Offline(Engine& e) {
  Current(e).offline = lang::FlagParam(e, 1);
  return std::nullopt;
}

// Dialogs need a user: without a display they are not shown and nothing happens.
Result Print(Engine& e) {
  const std::string_view what = e.record.word(4);
  if (!what.empty() && what != "pagesetup") return lang::UserFunctionFallback(e);
  if (host::Headless()) return std::nullopt;
  TfBrowser& form = Current(e);
  static QPrinter* printer = new QPrinter(QPrinter::HighResolution);
  if (what == "pagesetup") {
    QPageSetupDialog(printer, &form).exec();
    return std::nullopt;
  }
  QPrintDialog dialog(printer, &form);
  if (dialog.exec() == QDialog::Accepted) form.view()->print(printer);
  return std::nullopt;
}

// The page with its resources into a file the user chooses; without a display the
// file name is the next answer of RAZIVORIZ_FILE_ANSWERS.
Result SaveAs(Engine& e) {
  TfBrowser& form = Current(e);
  QString file;
  if (host::Headless()) {
    const std::optional<std::string> answer = host::NextScriptedAnswer("RAZIVORIZ_FILE_ANSWERS", '|');
    if (answer) file = PageText(*answer);
  } else {
    file = QFileDialog::getSaveFileName(&form, QString(), QString(), QStringLiteral("Web page (*.html *.htm)"));
  }
  if (!file.isEmpty()) form.page()->save(file, QWebEngineDownloadRequest::CompleteHtmlSaveFormat);
  return std::nullopt;
}

// No properties dialog exists for a page here.
Result Property(Engine&) { return std::nullopt; }

// The form as shown (the page and anything on it) into an image of the form's size.
Result CopyTo(Engine& e) {
  TfBrowser& form = Current(e);
  gfx::Image* image = gfx::ResolveImage(e, e.record.word(4));
  if (!image) return std::nullopt;
  const QImage shot = form.grab().toImage().convertToFormat(QImage::Format_BGR888);
  if (shot.isNull() || !gfx::FitsLimits(shot.width(), shot.height(), 24)) return std::nullopt;
  gfx::Image taken(shot.width(), shot.height(), 24);
  if (!taken.ok()) return std::nullopt;
  const size_t rowBytes = static_cast<size_t>(shot.width()) * 3;
  for (int y = 0; y < shot.height(); ++y) std::memcpy(taken.Row(y), shot.constScanLine(y), rowBytes);
  image->AssignPixels(taken);
  return std::nullopt;
}

// The desktop's network and browser settings belong to the desktop, not to the
// engine: "options" does nothing here.
Result Options(Engine&) { return std::nullopt; }

Result Visible(Engine& e) {
  Current(e).setVisible(lang::FlagParam(e, 1));
  return std::nullopt;
}

// The colour behind the page: the form's, and the page's until it paints its own.
Result BackColor(Engine& e) {
  const uint32_t value = static_cast<uint32_t>(lang::IntParam(e, 1, 0));
  const QColor colour(static_cast<int>(value & 0xff), static_cast<int>((value >> 8) & 0xff),
                      static_cast<int>((value >> 16) & 0xff));
  TfBrowser& form = Current(e);
  QPalette palette = form.palette();
  palette.setColor(QPalette::Window, colour);
  form.setPalette(palette);
  form.setAutoFillBackground(true);
  form.page()->setBackgroundColor(colour);
  return std::nullopt;
}

constexpr lang::SubCommand kControlStatements[] = {
    {"pos", Pos},                                                       // p1..p4 left, top, width, height
    {"left", Dimension<&QWidget::x, SetLeft>},                          // p1 empty reads, else sets
    {"top", Dimension<&QWidget::y, SetTop>},
    {"width", Dimension<&QWidget::width, SetWidth>},
    {"height", Dimension<&QWidget::height, SetHeight>},
    {"zoom", Zoom},                                                     // p1 text size 0..4
    {"repaint", Repaint},
    {"scrollbar", ScrollBar},                                           // word 4 visible, p1 flag
    {"navigate", Navigate},                                             // p1 URL, p2 frame, p3, p4 flags
    {"open", Navigate},
    {"gohome", GoHome},
    {"goback", Action<QWebEnginePage::Back>},
    {"goforward", Action<QWebEnginePage::Forward>},
    {"gosearch", GoSearch},
    {"stop", Action<QWebEnginePage::Stop>},
    {"refresh", Action<QWebEnginePage::ReloadAndBypassCache>},
    {"silent", Silent},                                                 // p1: page dialogs not shown
    {"offline", Offline},                                               // p1: nothing from the network
    {"print", Print},                                                   // word 4 empty or pagesetup
    {"saveas", SaveAs},
    {"property", Property},
    {"copyto", CopyTo},                                                 // word 4 image address
    {"options", Options},
    {"visible", Visible},                                               // p1 flag
    {"rzbackcolor", BackColor},                                         // p1 colour 0x00BBGGRR
};

}  // namespace

std::span<const lang::SubCommand> ControlStatements() { return kControlStatements; }

}  // namespace browser::webengine
