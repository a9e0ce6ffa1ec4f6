// Statements that read and change the page of one browser: title and colours,
// elements chosen by tag and attributes, form fields, the selection, the source
// and page script. Each one asks the page helpers (PageHelpers.h) and waits for
// the answer; a browser without a page yields nothing.
#include <QPointer>
#include <QWebEngineView>

#include "browser/PageText.h"
#include "browser/webengine/BrowserCommand.h"
#include "browser/webengine/PageWait.h"
#include "lang/Interpreter.h"
#include "lang/Params.h"

namespace browser::webengine {

namespace {

using lang::Engine;
using lang::Result;

QString P(Engine& e, int n) { return PageText(lang::Param(e, n)); }

bool HasPage(TfBrowser& form) { return !form.page()->url().isEmpty(); }

// The helper's answer as a result: a text, or nothing for no answer or null.
Result Answer(const std::optional<QVariant>& answer) {
  if (!answer || answer->isNull() || !answer->isValid()) return std::nullopt;
  return ScriptText(answer->toString());
}

std::optional<QVariant> Ask(Engine& e, const char* helper, const QVariantList& arguments) {
  TfBrowser& form = Current(e);
  if (!HasPage(form)) return std::nullopt;
  return CallPageHelper(form.page(), helper, arguments, Browsers(e).timeoutMs);
}

// Page script in the page's own world; its errors are the page's business. Line
// feeds are removed first, so a script's line breaks cannot end a statement early.
Result ExecScript(Engine& e) {
  TfBrowser& form = Current(e);
  if (!HasPage(form)) return std::nullopt;
  std::string code = lang::Param(e, 1);
  std::erase(code, '\n');
  const std::string& language = lang::Param(e, 2);
  std::string lower;
  for (char c : language) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (!lower.empty() && lower != "jscript" && lower != "javascript") return std::nullopt;  // no other language here
  RunPageScript(form.page(), PageText(code), ScriptWorld::kPage, Browsers(e).timeoutMs);
  return std::nullopt;
}

Result GetSource(Engine& e) { return Answer(Ask(e, "source", {})); }

// "html": word 4 the action, word 5 the object, word 6 the part.
Result Html(Engine& e) {
  const std::string_view action = e.record.word(4), object = e.record.word(5), part = e.record.word(6);
  if (object == "title") return Answer(Ask(e, "title", {P(e, 1)}));
  if (object == "background" && part == "color") return Answer(Ask(e, "bgcolor", {P(e, 1)}));
  if (object == "link" && part == "color") {
    Ask(e, "linkcolor", {P(e, 1), P(e, 2), P(e, 3)});
    return std::nullopt;
  }
  if (action == "frompoint" && object == "attribute")
    return Answer(Ask(e, "frompointattribute", {lang::IntParam(e, 1, 0), lang::IntParam(e, 2, 0), P(e, 3)}));
  if (action == "frompoint" && object == "tagname")
    return Answer(Ask(e, "frompointtagname", {lang::IntParam(e, 1, 0), lang::IntParam(e, 2, 0)}));
  if (object == "element" && (action == "get" || action == "set")) {
    const QVariantList filter = {P(e, 1), P(e, 2), P(e, 3), P(e, 4), P(e, 5)};
    if (action == "get" && part == "list") {
      if (!lang::Given(e, 5)) return std::nullopt;  // no array named
      const std::optional<QVariant> values = Ask(e, "list", {P(e, 1), P(e, 2), P(e, 3), P(e, 4)});
      if (!values) return std::nullopt;
      lang::VariableTable& variables = e.variables;
      const int array = variables.TryFindOrCreate(lang::Param(e, 5));
      if (array < 0) return std::nullopt;
      int position = 0;
      for (const QVariant& value : values->toList())
        if (variables.SetElement(array, position++, ScriptText(value.toString())) != lang::Stored::kStored) break;
      return std::nullopt;
    }
    if (action == "get" && part == "content")
      return Answer(Ask(e, "getcontent", filter + QVariantList{lang::FlagParam(e, 6), !lang::Given(e, 7) || lang::Param(e, 7)[0] != '0'}));
    if (action == "get" && part == "attribute") return Answer(Ask(e, "getattribute", filter + QVariantList{P(e, 6)}));
    if (action == "set" && part == "content") {
      QPointer<TfBrowser> form(&Current(e));
      Ask(e, "setcontent",
          filter + QVariantList{P(e, 6), lang::FlagParam(e, 7), !lang::Given(e, 8) || lang::Param(e, 8)[0] != '0'});
      if (form) form->view()->update();  // the wait may have seen the browser's window unloaded
      return std::nullopt;
    }
  }
  return lang::UserFunctionFallback(e);
}

// "field": word 5 the field type, p1 the field name.
Result Field(Engine& e) {
  const std::string_view type = e.record.word(5);
  if (type == "select") {
    // Reading: p2 is the text flag; setting: p2 the values, p3 the text flag.
    const bool read = e.record.word(4) == "get";
    const QString values = read ? QString() : P(e, 2);
    const bool useText = lang::FlagParam(e, read ? 2 : 3);
    return Answer(Ask(e, "field", {QStringLiteral("select"), QStringLiteral("select"), P(e, 1), values, useText}));
  }
  if (kFieldTypes.find(type) == std::string_view::npos) return lang::UserFunctionFallback(e);
  const std::string_view tag = FieldTag(type);
  if (tag.empty()) return HasPage(Current(e)) ? Result(std::string("not found")) : std::nullopt;
  return Answer(Ask(e, "field", {QString::fromLatin1(tag.data(), static_cast<int>(tag.size())),
                                 PageText(std::string(type)), P(e, 1), P(e, 2), false}));
}

// The selection as plain text (the selection text rule) or, with p1 "0", as HTML.
Result SelectionRead(Engine& e, bool& empty) {
  const bool html = !lang::Param(e, 1).empty() && lang::Param(e, 1)[0] == '0';
  Result text = Answer(Ask(e, "selection", {html}));
  if (text && !html) *text = SelectionText(*text);
  empty = !text || text->empty();
  return text;
}

Result Selection(Engine& e) {
  const std::string_view action = e.record.word(4);
  bool empty = false;
  if (action == "get") return SelectionRead(e, empty);
  if (action == "isempty") {
    if (!HasPage(Current(e))) return std::nullopt;
    SelectionRead(e, empty);
    return lang::FlagText(empty);
  }
  if (action == "paste") {
    Ask(e, "paste", {P(e, 1), lang::FlagParam(e, 1)});
    return std::nullopt;
  }
  Ask(e, "execcommand", {PageText(std::string(action)), P(e, 1)});
  return std::nullopt;
}

constexpr lang::SubCommand kPageStatements[] = {
    {"execscript", ExecScript},  // p1 code, p2 language
    {"html", Html},              // title, colours, elements
    {"field", Field},            // form fields by type and name
    {"selection", Selection},    // get, isempty, paste, or an editing command
    {"getsource", GetSource},    // the body as HTML
};

}  // namespace

std::span<const lang::SubCommand> PageStatements() { return kPageStatements; }

}  // namespace browser::webengine
