// The window command: the global sub-commands (count, create, eventauthor,
// cancelclose, group, exists, frompoint), window references, and the dispatch of
// word 3 to the operation tables of the topic files. A word 2 that is neither a
// global sub-command nor a window reference, and an operation no table knows, go to
// the user-function fallback.
#include <QApplication>
#include <vector>

#include "gfx/WindowCommand.h"
#include "gfx/WindowOperations.h"
#include "gfx/WindowShapes.h"
#include "host/HostState.h"
#include "lang/Evaluator.h"
#include "lang/Interpreter.h"

namespace gfx {

using lang::Engine;
using lang::Result;

namespace {

Result Count(Engine& e) {
  host::WindowTable& windows = host::Windows(e);
  int count = 0;
  for (int index = 0; index < host::WindowTable::kSlots; ++index) count += windows.Exists(index) ? 1 : 0;
  return lang::IntegerText(count);
}

Result Create(Engine& e) { return CreateWindow(e, -1); }

Result EventAuthor(Engine& e) {
  if (e.state.currentWindow == -1) return std::nullopt;
  return lang::IntegerText(e.state.currentWindow);
}

Result CancelClose(Engine& e) {
  host::State(e).cancelClose = lang::FlagParam(e, 1);
  return std::nullopt;
}

// Indices below the window count bound whose window name is p1 (with p1 empty:
// those without a name, free slots included), in increasing order.
std::vector<int> GroupMembers(Engine& e) {
  host::WindowTable& windows = host::Windows(e);
  std::vector<int> members;
  for (int index = 0; index < windows.countBound && index < host::WindowTable::kSlots; ++index)
    if (windows.at(index).name == Param(e, 1)) members.push_back(index);
  return members;
}

Result GroupGetList(Engine& e) {
  std::vector<int> members = GroupMembers(e);
  if (members.empty()) return std::nullopt;
  std::string list;
  for (int index : members) {
    if (!list.empty()) list += "^^";
    list += lang::IntegerText(index);
  }
  return list;
}

Result GroupCount(Engine& e) { return lang::IntegerText(static_cast<int64_t>(GroupMembers(e).size())); }

constexpr lang::SubCommand kGroupWords[] = {
    {"getlist", GroupGetList},  // window.group.getlist(name)
    {"count", GroupCount},      // window.group.count(name)
};

Result Group(Engine& e) { return lang::DispatchSubCommand(e, kGroupWords, 3); }

Result Exists(Engine& e) { return lang::FlagText(host::ResolveWindowReference(e, Param(e, 1)) >= 0); }

// The window under a screen point: the first slot whose form is the widget there.
// A child control of a form (input box, tree view) is not a window of the table.
Result FromPoint(Engine& e) {
  QWidget* widget = QApplication::widgetAt(lang::IntParam(e, 1, 0), lang::IntParam(e, 2, 0));
  if (!widget) return std::nullopt;
  host::WindowTable& windows = host::Windows(e);
  for (int index = 0; index < host::WindowTable::kSlots; ++index)
    if (windows.Exists(index) && windows.at(index).form == widget) return lang::IntegerText(index);
  return std::nullopt;
}

constexpr lang::SubCommand kGlobalWords[] = {
    {"count", Count},              // used slots
    {"create", Create},            // a new top-level window
    {"eventauthor", EventAuthor},  // window of the running event
    {"cancelclose", CancelClose},  // refuse the next close
    {"group", Group},              // windows sharing a window name
    {"exists", Exists},            // is p1 a window reference
    {"frompoint", FromPoint},      // window at a screen point
};

// Every operation on one window, joined once from the topic tables.
std::span<const lang::SubCommand> Operations() {
  static const std::vector<lang::SubCommand> joined = [] {
    std::vector<lang::SubCommand> rows;
    for (auto topic : {GeometryOperations(), StyleOperations(), StateOperations(), ZOrderOperations(),
                       HierarchyOperations(), TransparencyOperations(), ShapeOperations(), AppBarOperations(),
                       StatusIconOperations()})
      rows.insert(rows.end(), topic.begin(), topic.end());
    return rows;
  }();
  return joined;
}

Result WindowCommand(Engine& e) {
  if (const lang::SubCommand* row = lang::FindRow(kGlobalWords, e.record.word(2))) return row->handler(e);
  int index = host::ResolveWindowReference(e, e.record.word(2));
  if (index < 0) return lang::UserFunctionFallback(e);
  CommandState(e).addressed = index;
  return lang::DispatchSubCommand(e, Operations(), 3);
}

}  // namespace

void OpenWindow(lang::Engine& engine) { engine.commands.Add("window", WindowCommand); }

}  // namespace gfx
