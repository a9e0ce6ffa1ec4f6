// The browser command: the fixed words of word 2, the browser table, and the
// statements on one browser that read or set its state. Word 2 is a fixed word or
// a browser ID; on a browser, word 3 selects the statement from the rows of this
// file, BrowserControl.cpp and PageAccess.cpp, in that order.
#include <unistd.h>

#include <QApplication>
#include <QWebEngineView>

#include "browser/webengine/BrowserCommand.h"
#include "host/TrazIvorizWin.h"
#include "host/WindowTable.h"
#include "lang/Interpreter.h"
#include "lang/Params.h"
#include "lang/Plugin.h"

namespace browser::webengine {

namespace {

using lang::Engine;
using lang::Result;

constexpr char kInvalidIdMessage[] = "Invalid browser ID.";
constexpr char kInvalidParentMessage[] = "Invalid parent ID. Browser must be child of a valid window ID.";

// The longest wait a script may set for "navigate" and page access: one hour.
constexpr int kLongestTimeoutMs = 3600000;

// --- Fixed words of word 2 ---

Result IsAvailable(Engine&) { return std::string("1"); }

Result ManualCommand(Engine& e) {
  Browsers(e).manualCommand = lang::FlagParam(e, 1);
  return std::nullopt;
}

Result EventFrame(Engine& e) { return Browsers(e).eventFrame; }
Result ErrorStatus(Engine& e) { return Browsers(e).errorStatus; }

// The browser whose page widget is the widget at a screen point or that widget's
// parent; the highest ID when several match.
Result FromPoint(Engine& e) {
  QWidget* widget = QApplication::widgetAt(lang::IntParam(e, 1, 0), lang::IntParam(e, 2, 0));
  if (!widget) return std::nullopt;
  const BrowserTable& table = Browsers(e);
  Result found;
  for (int id = 0; id < BrowserTable::kSlots; ++id) {
    TfBrowser* form = table.Form(id);
    if (!form) continue;
    const QWidget* pageWidget = form->view()->focusProxy();
    if (pageWidget && (widget == pageWidget || widget->parentWidget() == pageWidget)) found = lang::IntegerText(id);
  }
  return found;
}

Result Create(Engine& e) {
  BrowserTable& table = Browsers(e);
  int id = 0;
  while (id < BrowserTable::kSlots && table.entries[static_cast<size_t>(id)].filled) ++id;
  if (id == BrowserTable::kSlots) return std::nullopt;
  const int parent = host::ResolveWindowReference(e, lang::Param(e, 1));
  QWidget* parentForm = parent >= 0 ? host::Windows(e).at(parent).form : nullptr;
  BrowserSlot& slot = table.entries[static_cast<size_t>(id)];
  slot.filled = true;
  slot.form = new TfBrowser(e, id, parentForm);
  if (!parentForm) {
    lang::ReportScriptError(e, kInvalidParentMessage);
  } else {
    slot.parentId = lang::IntParam(e, 1, 0);
  }
  return lang::IntegerText(id);
}

// How long "navigate" and page access wait, in milliseconds: read with p1 empty,
// else set (1 ms to one hour).
Result Timeout(Engine& e) {
  BrowserTable& table = Browsers(e);
  if (!lang::Given(e, 1)) return lang::IntegerText(table.timeoutMs);
  table.timeoutMs = std::clamp(lang::IntParam(e, 1, table.timeoutMs), 1, kLongestTimeoutMs);
  return std::nullopt;
}

constexpr lang::SubCommand kFixedWords[] = {
    {"isavailable", IsAvailable},      // always "1" once the browser library is loaded
    {"manualcommand", ManualCommand},  // p1: command links only announced by event
    {"eventframe", EventFrame},        // frame of the last navigation or error
    {"status", ErrorStatus},           // status code of the last navigation error
    {"frompoint", FromPoint},          // p1 x, p2 y on the screen: the browser there
    {"create", Create},                // p1 parent window: a new browser ID
    {"timeout", Timeout},              // p1 milliseconds the waits for a page last
};

// --- Statements on one browser: its state ---

Result Cancel(Engine& e) {
  Current(e).cancel = lang::FlagParam(e, 1);
  return std::nullopt;
}

Result Handle(Engine& e) { return lang::IntegerText(static_cast<int64_t>(Current(e).view()->effectiveWinId())); }

Result Parent(Engine& e) {
  const BrowserTable& table = Browsers(e);
  return lang::IntegerText(table.entries[static_cast<size_t>(table.currentId)].parentId);
}

Result Get(Engine& e) {
  TfBrowser& form = Current(e);
  const std::string_view what = e.record.word(4);
  if (what == "status") return form.statusText;
  if (what == "url") return form.url;
  if (what == "mailto") return form.mailAddress;
  return lang::UserFunctionFallback(e);
}

Result NewWindow(Engine& e) {
  const std::string& p1 = lang::Param(e, 1);
  Current(e).newWindow = p1.empty() ? '\0' : p1[0];
  return std::nullopt;
}

Result ManualMailto(Engine& e) {
  Browsers(e).manualMailto = lang::FlagParam(e, 1);
  return std::nullopt;
}

Result Download(Engine& e) {
  TfBrowser& form = Current(e);
  const std::string_view which = e.record.word(4);
  if (which == "current") return lang::IntegerText(form.progressCurrent);
  if (which == "max") return lang::IntegerText(form.progressMax);
  return lang::UserFunctionFallback(e);
}

Result TrustLinks(Engine& e) {
  Current(e).allLinksTrusted = lang::FlagParam(e, 1);
  return std::nullopt;
}

constexpr lang::SubCommand kStateStatements[] = {
    {"cancel", Cancel},              // p1: cancels the navigation being announced
    {"handle", Handle},              // the native window the browser is shown in
    {"parent", Parent},              // the parent window ID given to "create"
    {"get", Get},                    // word 4 status, url or mailto
    {"newwindow", NewWindow},        // p1 "0" refuses new windows
    {"manualmailto", ManualMailto},  // p1: "mailto:" links go to the script
    {"download", Download},          // word 4 current or max: the load progress
    {"trustlinks", TrustLinks},      // p1: command links count on every page
};

Result RunBrowser(Engine& e) {
  const std::string_view word2 = e.record.word(2);
  if (const lang::SubCommand* fixed = lang::FindRow(kFixedWords, word2)) return fixed->handler(e);
  const int32_t id = lang::EvaluateArithmetic(word2, -1);
  if (id < 0) return lang::UserFunctionFallback(e);
  if (id >= BrowserTable::kSlots) {
    lang::ReportScriptError(e, kInvalidIdMessage);
    return std::nullopt;
  }
  BrowserTable& table = Browsers(e);
  if (!table.Form(id)) return std::nullopt;
  table.currentId = id;
  const std::string_view word3 = e.record.word(3);
  for (std::span<const lang::SubCommand> rows : {std::span<const lang::SubCommand>(kStateStatements),
                                                 ControlStatements(), PageStatements()})
    if (const lang::SubCommand* row = lang::FindRow(rows, word3)) return row->handler(e);
  return lang::UserFunctionFallback(e);
}

// Chromium refuses to start as root with its sandbox; the engine then runs it
// without one (set before the browser engine starts, unless the user chose).
void AllowRunningAsRoot() {
  if (::geteuid() == 0 && qEnvironmentVariableIsEmpty("QTWEBENGINE_DISABLE_SANDBOX"))
    qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
}

void OpenBrowser(Engine& engine) {
  AllowRunningAsRoot();
  engine.commands.Add("browser", RunBrowser);
}

}  // namespace

BrowserTable::~BrowserTable() {
  for (BrowserSlot& slot : entries) delete slot.form.data();
}

TfBrowser* BrowserTable::Form(int id) const {
  if (id < 0 || id >= kSlots) return nullptr;
  return entries[static_cast<size_t>(id)].form.data();
}

}  // namespace browser::webengine

RAZ_PLUGIN(browser::webengine::OpenBrowser)
