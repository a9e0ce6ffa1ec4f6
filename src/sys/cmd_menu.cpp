// The menu command: menus numbered by the script, their items, menu bars of script
// windows and pop-up menus, and the last item chosen. Any other word goes to the
// user-function fallback.
#include <QAction>
#include <QMenu>
#include <string>

#include "host/WindowTable.h"
#include "lang/CommandTable.h"
#include "lang/Interpreter.h"
#include "lang/Params.h"
#include "sys/MenuTable.h"
#include "sys/SysCommands.h"

namespace sys {

using lang::Engine;
using lang::Result;

namespace {

constexpr char kInvalidMenuMessage[] = "The menu number is invalid.";

// The menu number in parameter n, or -1 after reporting one outside the table.
int MenuNumber(Engine& e, int n) {
  const int number = lang::IntParam(e, n, 0);
  if (number < 0 || number > MenuState::kMaxMenuNumber) {
    lang::ReportScriptError(e, kInvalidMenuMessage);
    return -1;
  }
  return number;
}

// The menu named by parameter n: null when the number is bad, unused or destroyed.
QMenu* MenuParam(Engine& e, int n) {
  const int number = MenuNumber(e, n);
  return number < 0 ? nullptr : MenuOf(e, number);
}

QString TextParam(Engine& e, int n) { return QString::fromLocal8Bit(lang::Param(e, n).c_str()); }

char FirstOf(const std::string& text) { return text.empty() ? '\0' : text[0]; }

Result Flag(bool on) { return std::string(on ? "1" : "0"); }

// ---- menus --------------------------------------------------------------------

Result Create(Engine& e) {
  const int number = MenuNumber(e, 1);
  if (number >= 0) CreateMenu(e, number);
  return std::string();
}

Result Destroy(Engine& e) {
  const int number = MenuNumber(e, 1);
  if (number < 0) return std::string();
  QPointer<QMenu>& slot = Menus(e).menus[number];
  // The number stays taken by a menu that is gone. The menu may be open right now
  // (a handler ran while it was shown), so it goes when control is back in the loop.
  if (slot) {
    slot->hide();
    slot->deleteLater();
  }
  slot.clear();
  return std::string();
}

Result Redraw(Engine& e) {
  if (QMenu* menu = MenuParam(e, 1)) RedrawMenuBars(e, menu);
  return std::string();
}

Result GetItem(Engine& e) { return std::to_string(Menus(e).lastMenuItem); }

// p1 window, p2 menu: the window's menu bar (a number without a menu removes it).
Result Set(Engine& e) {
  const int window = host::ResolveWindowReference(e, lang::Param(e, 1));
  if (window < 0) {
    lang::ReportScriptError(e, host::kInvalidWindowMessage);
    return std::string("0");
  }
  const int number = MenuNumber(e, 2);
  if (number >= 0) SetMenuBar(e, window, MenuOf(e, number));
  return std::string();
}

// ---- pop-up menus -----------------------------------------------------------------

HorizontalAlign HorizontalOf(const std::string& word) {
  if (word == "center") return HorizontalAlign::kCenter;
  if (word == "right") return HorizontalAlign::kRight;
  return HorizontalAlign::kLeft;
}

VerticalAlign VerticalOf(const std::string& word) {
  if (word == "bottom") return VerticalAlign::kBottom;
  if (word == "center") return VerticalAlign::kCenter;
  return VerticalAlign::kTop;
}

Result PopupCreate(Engine& e) { return Create(e); }

// p1 window (none: window 0), p2 menu, p3 x, p4 y (screen), p5 horizontal and p6
// vertical alignment; p7 (the opening animation) is left to the desktop's style.
Result PopupShow(Engine& e) {
  int window = host::ResolveWindowReference(e, lang::Param(e, 1));
  if (window < 0) window = 0;
  if (QMenu* menu = MenuParam(e, 2)) {
    ShowPopup(e, menu, window, lang::IntParam(e, 3, 0), lang::IntParam(e, 4, 0), HorizontalOf(lang::Param(e, 5)),
              VerticalOf(lang::Param(e, 6)));
  }
  return std::string();
}

constexpr lang::SubCommand kPopupWords[] = {
    {"create", PopupCreate},  // p1: a new empty pop-up menu
    {"show", PopupShow},      // shows it and waits for the choice
};

Result Popup(Engine& e) { return lang::DispatchSubCommand(e, kPopupWords, 3); }

// ---- items ----------------------------------------------------------------------

// The item p2 of menu p1, or null.
QAction* ItemParam(Engine& e) { return FindItem(MenuParam(e, 1), lang::IntParam(e, 2, 0)); }

// p3 "1" checks, "0" or empty unchecks; the result says whether it was checked.
Result ItemChecked(Engine& e) {
  QAction* item = ItemParam(e);
  const char flag = FirstOf(lang::Param(e, 3));
  if (!item || (flag != '1' && flag != '0' && flag != '\0')) return Flag(false);
  return Flag(SetChecked(item, flag == '1'));
}

// p3 "1" or empty enables, "0" greys, "2" disables without greying; the result says
// whether the item was enabled.
Result ItemEnabled(Engine& e) {
  QAction* item = ItemParam(e);
  if (!item) return Flag(false);
  const bool wasEnabled = StateOf(item) == ItemState::kEnabled;
  switch (FirstOf(lang::Param(e, 3))) {
    case '\0':
    case '1': SetState(item, ItemState::kEnabled); break;
    case '0': SetState(item, ItemState::kGreyed); break;
    case '2': SetState(item, ItemState::kDisabled); break;
    default: return Flag(false);
  }
  return Flag(wasEnabled);
}

// Items p2 to p3 of menu p1 (and its sub-menus) as one choice: p4 checked, the others not.
void CheckInRange(QMenu* menu, int first, int last, int chosen) {
  for (QAction* action : menu->actions()) {
    if (action->menu()) CheckInRange(action->menu(), first, last, chosen);
    const int identifier = IdentifierOf(action);
    if (identifier >= first && identifier <= last && IsItem(action)) SetChecked(action, identifier == chosen);
  }
}

Result ItemRadio(Engine& e) {
  if (QMenu* menu = MenuParam(e, 1))
    CheckInRange(menu, lang::IntParam(e, 2, 0), lang::IntParam(e, 3, 0), lang::IntParam(e, 4, 0));
  return std::string();
}

constexpr lang::SubCommand kItemWords[] = {
    {"checked", ItemChecked},  // check mark; was it checked
    {"enabled", ItemEnabled},  // enabled, greyed or disabled; was it enabled
    {"radio", ItemRadio},      // one checked item in a range
};

Result Item(Engine& e) { return lang::DispatchSubCommand(e, kItemWords, 3); }

// ---- adding -----------------------------------------------------------------------

// p1 menu, p2 sub-menu number (1), p3 text.
Result AddPopup(Engine& e) {
  QMenu* menu = MenuParam(e, 1);
  const int subNumber = lang::Given(e, 2) ? MenuNumber(e, 2) : 1;
  QMenu* sub = subNumber < 0 ? nullptr : MenuOf(e, subNumber);
  if (menu && sub) {
    sub->setTitle(TextParam(e, 3));
    menu->addMenu(sub);
    RedrawMenuBars(e, menu);
  }
  return std::string();
}

Result AddSeparator(Engine& e) {
  if (QMenu* menu = MenuParam(e, 1)) {
    menu->addSeparator();
    RedrawMenuBars(e, menu);
  }
  return std::string();
}

// p1 menu, p2 identifier (1), p3 text, p4 checked, p5 disabled, p6 greyed, p7 "1"
// new column, "2" new column after a line. Qt's menus have one column: "2" draws
// the line (a separator) and "1" nothing.
Result AddItem(Engine& e) {
  QMenu* menu = MenuParam(e, 1);
  if (!menu) return std::string();
  if (FirstOf(lang::Param(e, 7)) == '2') menu->addSeparator();
  QAction* item = sys::AddItem(e, menu, lang::IntParam(e, 2, 1), TextParam(e, 3));
  if (lang::FlagParam(e, 4)) SetChecked(item, true);
  if (lang::FlagParam(e, 6))
    SetState(item, ItemState::kGreyed);
  else if (lang::FlagParam(e, 5))
    SetState(item, ItemState::kDisabled);
  RedrawMenuBars(e, menu);
  return std::string();
}

constexpr lang::SubCommand kAddWords[] = {
    {"popup", AddPopup},          // a sub-menu entry
    {"separator", AddSeparator},  // a line
    {"item", AddItem},            // an item with its identifier and state
};

Result Add(Engine& e) { return lang::DispatchSubCommand(e, kAddWords, 3); }

constexpr lang::SubCommand kMenuWords[] = {
    {"create", Create},    // p1: a new empty menu (for a menu bar)
    {"popup", Popup},      // "create", "show"
    {"item", Item},        // "checked", "enabled", "radio"
    {"destroy", Destroy},  // p1: the menu goes; its number stays taken
    {"redraw", Redraw},    // p1: menu bars showing the menu are drawn again
    {"add", Add},          // "popup", "separator", "item"
    {"getitem", GetItem},  // the last item chosen
    {"set", Set},          // p1 window, p2 menu: the window's menu bar
};

Result RunMenu(Engine& e) { return lang::DispatchSubCommand(e, kMenuWords, 2); }

}  // namespace

void OpenMenu(lang::Engine& engine) { engine.commands.Add("menu", RunMenu); }

}  // namespace sys
