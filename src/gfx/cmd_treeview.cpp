// The treeview command: the tree view of a script window (word 2 the window) shown,
// placed, styled, filled from and saved to node files, drawn by level, and its
// selected node added to, renamed and deleted. Unknown words go to the user-function
// fallback.
#include <QPlainTextEdit>
#include <QTreeWidget>

#include "gfx/ControlCommands.h"
#include "gfx/ControlLook.h"
#include "gfx/ScreenMouseCommands.h"
#include "gfx/TreeLevelStyles.h"
#include "gfx/TreeNodes.h"
#include "host/TrazIvorizWin.h"
#include "host/TreeViewControl.h"
#include "host/WindowTable.h"
#include "lang/Interpreter.h"
#include "lang/Params.h"
#include "package/ScriptPath.h"

namespace gfx {

using lang::Engine;
using lang::FlagParam;
using lang::IntParam;
using lang::Param;
using lang::Result;

namespace {

host::TreeViewControl& Tree(Engine& e) { return *static_cast<host::TreeViewControl*>(Controls(e).control); }

QAbstractScrollArea* TreeOf(Engine& e, int window) {
  host::TreeViewControl* tree = host::Windows(e).at(window).form->TreeView();
  DrawTreeByLevel(e, window, *tree);
  return tree;
}

QString TextParam(Engine& e, int n) { return QString::fromLocal8Bit(Param(e, n).c_str()); }

// ---- showing and placing ------------------------------------------------------------

Result Visible(Engine& e) {
  Tree(e).setVisible(FlagParam(e, 1));
  return std::nullopt;
}

// The window's input box goes; p3 and p4 change the size only when p3 is given.
Result Pos(Engine& e) {
  host::TreeViewControl& tree = Tree(e);
  host::Windows(e).at(Controls(e).window).form->Memo()->hide();
  QRect geometry = tree.geometry();
  geometry.moveTo(IntParam(e, 1, 0), IntParam(e, 2, 0));
  if (lang::Given(e, 3)) geometry.setSize(QSize(IntParam(e, 3, geometry.width()), IntParam(e, 4, geometry.height())));
  tree.setGeometry(geometry);
  return std::nullopt;
}

// ---- node files (a file that cannot be read or written changes nothing) -------------

Result LoadFromFile(Engine& e) {
  LoadNodeFile(Tree(e), package::PathParam(e, 1));
  return std::nullopt;
}

Result SaveToFile(Engine& e) {
  SaveNodeFile(Tree(e), package::PathParam(e, 1));
  return std::nullopt;
}

// ---- properties -------------------------------------------------------------------

Result AutoExpand(Engine& e) {
  Tree(e).autoExpand = FlagParam(e, 1);
  return std::nullopt;
}

// Labels are edited (on F2, a slow second click, or "new" asking for it) unless read-only.
Result ReadOnly(Engine& e) {
  Tree(e).setEditTriggers(FlagParam(e, 1) ? QAbstractItemView::NoEditTriggers
                                          : QAbstractItemView::EditKeyPressed | QAbstractItemView::SelectedClicked);
  return std::nullopt;
}

// The expand buttons (and whatever the desktop's style draws beside the nodes).
Result ShowButtons(Engine& e) {
  Tree(e).showButtons = FlagParam(e, 1);
  Tree(e).viewport()->update();
  return std::nullopt;
}

// The desktop's style draws lines between nodes where it draws any; the flag is
// kept for the script.
Result ShowLines(Engine& e) {
  Tree(e).setProperty("razivorizLines", FlagParam(e, 1));
  return std::nullopt;
}

// Buttons (and lines) before the top-level nodes too.
Result ShowRoot(Engine& e) {
  Tree(e).setRootIsDecorated(FlagParam(e, 1));
  return std::nullopt;
}

// Items under the pointer are marked (and drawn with the hot colours by level).
Result HotTrack(Engine& e) {
  host::TreeViewControl& tree = Tree(e);
  tree.viewport()->setAttribute(Qt::WA_Hover, FlagParam(e, 1));
  tree.setMouseTracking(true);
  return std::nullopt;
}

Result Enabled(Engine& e) {
  Tree(e).setEnabled(FlagParam(e, 1));
  return std::nullopt;
}

// The lines go, and the selection marks the whole row or the label only.
Result RowSelect(Engine& e) {
  host::TreeViewControl& tree = Tree(e);
  tree.setProperty("razivorizLines", false);
  tree.setAllColumnsShowFocus(FlagParam(e, 1));
  tree.setSelectionBehavior(FlagParam(e, 1) ? QAbstractItemView::SelectRows : QAbstractItemView::SelectItems);
  return std::nullopt;
}

Result RightClickSelect(Engine& e) {
  Tree(e).rightClickSelect = FlagParam(e, 1);
  return std::nullopt;
}

// "none" and "data" keep the nodes in their order (nodes carry no data to sort
// by); "text" and "both" sort them by text. Another word changes nothing.
Result SortType(Engine& e) {
  const std::string& type = Param(e, 1);
  host::TreeViewControl& tree = Tree(e);
  if (type == "none" || type == "data") {
    tree.setSortingEnabled(false);
  } else if (type == "text" || type == "both") {
    tree.setSortingEnabled(true);
    tree.sortByColumn(0, Qt::AscendingOrder);
  }
  return std::nullopt;
}

Result Cursor(Engine& e) {
  Tree(e).viewport()->setCursor(NamedPointer(e, Param(e, 1)));
  return std::nullopt;
}

Result ChangeDelay(Engine& e) {
  Tree(e).SetChangeDelay(IntParam(e, 1, 0));
  return std::nullopt;
}

Result Indent(Engine& e) {
  const int pixels = IntParam(e, 1, 0);
  if (pixels >= 0 && pixels <= 10000) Tree(e).setIndentation(pixels);
  return std::nullopt;
}

Result FullCollapse(Engine& e) {
  Tree(e).collapseAll();
  return std::nullopt;
}

Result FullExpand(Engine& e) {
  Tree(e).expandAll();
  return std::nullopt;
}

Result Back(Engine& e) { return lang::DispatchSubCommand(e, BackRows(), 4); }

Result TextBold(Engine& e) {
  host::TreeViewControl& tree = Tree(e);
  QFont font = tree.font();
  font.setBold(FlagParam(e, 1));
  tree.setFont(font);
  return std::nullopt;
}

Result Text(Engine& e) {
  static const std::vector<lang::SubCommand> rows = [] {
    std::vector<lang::SubCommand> joined(TextLookRows().begin(), TextLookRows().end());
    joined.push_back({"bold", TextBold});  // p1: bold or not
    return joined;
  }();
  return lang::DispatchSubCommand(e, rows, 4);
}

// ---- drawing by level -----------------------------------------------------------------

// Levels outside 0 to 23 are not kept.
LevelStyle* LevelParam(Engine& e) {
  const int level = IntParam(e, 1, 0);
  if (level < 0 || level >= TreeLevelStyles::kLevels) return nullptr;
  return &LevelStyles(e).At(Controls(e).window, level);
}

Result MultiStyleEnabled(Engine& e) {
  host::Windows(e).at(Controls(e).window).treeDraw = FlagParam(e, 1);
  Tree(e).viewport()->update();
  Tree(e).doItemsLayout();  // rows take the height of their level's font
  return std::nullopt;
}

// p1 level, p2 font name, p3 size (10), p4 bold, p5 italic, p6 underline.
Result MultiStyleSet(Engine& e) {
  if (LevelStyle* style = LevelParam(e)) {
    style->fontName = Param(e, 2);
    style->fontSize = IntParam(e, 3, 10);
    style->bold = FlagParam(e, 4);
    style->italic = FlagParam(e, 5);
    style->underline = FlagParam(e, 6);
    Tree(e).doItemsLayout();
  }
  return std::nullopt;
}

// p1 level, p2 to p7: text, background, selected text, selected background, hot
// text, hot background.
Result MultiStyleSetColours(Engine& e) {
  if (LevelStyle* style = LevelParam(e)) {
    Colour* colours[] = {&style->text,         &style->background, &style->selectedText,
                         &style->selectedBackground, &style->hotText,    &style->hotBackground};
    for (int i = 0; i < 6; ++i) *colours[i] = static_cast<Colour>(IntParam(e, i + 2, 0));
    Tree(e).viewport()->update();
  }
  return std::nullopt;
}

constexpr lang::SubCommand kMultiStyleWords[] = {
    {"enabled", MultiStyleEnabled},     // p1: the window's tree is drawn by level
    {"set", MultiStyleSet},             // a level's font
    {"setcolors", MultiStyleSetColours},  // a level's six colours
};

Result MultiStyle(Engine& e) { return lang::DispatchSubCommand(e, kMultiStyleWords, 4); }

// ---- the selected node ------------------------------------------------------------------

void SelectAndEdit(Engine& e, QTreeWidgetItem* node) {
  host::TreeViewControl& tree = Tree(e);
  tree.setCurrentItem(node);
  if (FlagParam(e, 2) && tree.editTriggers() != QAbstractItemView::NoEditTriggers) tree.editItem(node);
}

// A node after the selected one at its level (at the end of the top level when
// none is selected), selected, its label edited when p2 asks.
Result NewSibling(Engine& e) {
  host::TreeViewControl& tree = Tree(e);
  QTreeWidgetItem* node = NewNode(TextParam(e, 1));
  QTreeWidgetItem* selected = tree.currentItem();
  if (!selected) {
    tree.addTopLevelItem(node);
  } else if (QTreeWidgetItem* parent = selected->parent()) {
    parent->insertChild(parent->indexOfChild(selected) + 1, node);
  } else {
    tree.insertTopLevelItem(tree.indexOfTopLevelItem(selected) + 1, node);
  }
  SelectAndEdit(e, node);
  return std::nullopt;
}

// Only with a node selected: a last child of it, shown, selected, edited when p2 asks.
Result NewChild(Engine& e) {
  host::TreeViewControl& tree = Tree(e);
  QTreeWidgetItem* selected = tree.currentItem();
  if (!selected) return std::nullopt;
  QTreeWidgetItem* node = NewNode(TextParam(e, 1));
  selected->addChild(node);
  tree.scrollToItem(node);  // expands its parents
  for (QTreeWidgetItem* up = selected; up; up = up->parent()) up->setExpanded(true);
  SelectAndEdit(e, node);
  return std::nullopt;
}

Result DeleteSelected(Engine& e) {
  delete Tree(e).currentItem();
  return std::nullopt;
}

Result SelectedText(Engine& e) {
  QTreeWidgetItem* selected = Tree(e).currentItem();
  const std::string_view word5 = e.record.word(5);
  if (word5 == "set") {
    if (selected) selected->setText(0, TextParam(e, 1));
    return std::nullopt;
  }
  if (word5 == "get") return selected ? selected->text(0).toLocal8Bit().toStdString() : std::string();
  return lang::UserFunctionFallback(e);
}

constexpr lang::SubCommand kSelectedWords[] = {
    {"new", NewSibling},        // p1 text, p2 edit
    {"newchild", NewChild},     // p1 text, p2 edit
    {"delete", DeleteSelected},  // with its children
    {"text", SelectedText},     // word 5 "set" p1, or "get"
};

Result SelectedItem(Engine& e) { return lang::DispatchSubCommand(e, kSelectedWords, 4); }

constexpr lang::SubCommand kTreeWords[] = {
    {"visible", Visible},
    {"pos", Pos},
    {"loadfromfile", LoadFromFile},
    {"savetofile", SaveToFile},
    {"autoexpand", AutoExpand},
    {"readonly", ReadOnly},
    {"showbuttons", ShowButtons},
    {"showlines", ShowLines},
    {"showroot", ShowRoot},
    {"hideselection", HideSelection},
    {"hottrack", HotTrack},
    {"enabled", Enabled},
    {"rowselect", RowSelect},
    {"rightclickselect", RightClickSelect},
    {"sorttype", SortType},
    {"cursor", Cursor},
    {"changedelay", ChangeDelay},
    {"indent", Indent},
    {"fullcollapse", FullCollapse},
    {"fullexpand", FullExpand},
    {"back", Back},              // "border", "color"
    {"text", Text},              // "color", "size", "font", "bold"
    {"multistyle", MultiStyle},  // "enabled", "set", "setcolors"
    {"selecteditem", SelectedItem},
};

Result RunTreeOperation(Engine& e) { return lang::DispatchSubCommand(e, kTreeWords, 3); }

Result TreeViewCommand(Engine& e) { return WithControl(e, TreeOf, RunTreeOperation); }

}  // namespace

void OpenTreeView(lang::Engine& engine) { engine.commands.Add("treeview", TreeViewCommand); }

}  // namespace gfx
