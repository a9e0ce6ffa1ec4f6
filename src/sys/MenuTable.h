// The menu table: menus numbered by the script, each a Qt menu whose actions are the
// items (identifier, checked, enabled state). A menu becomes a window's menu bar or
// is shown as a pop-up; a chosen item becomes the last menu item and the
// "menu:click" event. Menus are owned here, never by a window.
#pragma once
#include <QObject>
#include <QPointer>
#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "lang/Engine.h"

class QAction;
class QMenu;
class QMenuBar;
class QString;

namespace sys {

// How an item answers the pointer: enabled, greyed (disabled and drawn so), or
// disabled while drawn as enabled.
enum class ItemState : uint8_t { kEnabled, kGreyed, kDisabled };

struct MenuState : lang::SubsystemState {
  // Menu numbers a script may use: 0 to kMaxMenuNumber.
  static constexpr int kMaxMenuNumber = 4095;
  ~MenuState() override;
  // Created menus by number. A destroyed menu leaves its number holding nothing.
  std::map<int, QPointer<QMenu>> menus;
  // The menu bar a window shows, by window index.
  std::map<int, QPointer<QMenuBar>> bars;
  int32_t lastMenuItem = 0;  // identifier of the last item chosen, low 16 bits
  // Receives the choices posted to the loop; choices still waiting when the engine
  // goes are dropped with it.
  QObject messages;
};

MenuState& Menus(lang::Engine& engine);

// The menu of a number, or null when the number was never created or was destroyed.
QMenu* MenuOf(lang::Engine& engine, int number);
// A new empty menu under `number` (a previous menu of that number is destroyed).
QMenu* CreateMenu(lang::Engine& engine, int number);
// Appends an item that, when chosen, goes through ChooseItem. Its check mark is set
// by the script only (SetChecked).
QAction* AddItem(lang::Engine& engine, QMenu* menu, int identifier, const QString& text);
// The item with `identifier` in the menu or, depth first, in its sub-menus.
QAction* FindItem(QMenu* menu, int identifier);

// Whether an action is an item made by AddItem (not a separator or sub-menu entry),
// and its identifier (0 for other actions).
bool IsItem(const QAction* action);
int IdentifierOf(const QAction* item);
// Sets or clears an item's check mark; true when it was checked before.
bool SetChecked(QAction* item, bool checked);
ItemState StateOf(const QAction* item);
void SetState(QAction* item, ItemState state);

// What follows a chosen item: posted to the loop, where it becomes the last menu item
// and raises "menu:click". Items disabled without greying are not chosen.
void ChooseItem(lang::Engine& engine, QAction* item);

// Makes `menu` the menu bar of the window (null removes the bar).
void SetMenuBar(lang::Engine& engine, int window, QMenu* menu);

// Redraws every menu bar that shows `menu`.
void RedrawMenuBars(lang::Engine& engine, QMenu* menu);

// Where a pop-up menu goes relative to the point it is shown at.
enum class HorizontalAlign : uint8_t { kLeft, kCenter, kRight };
enum class VerticalAlign : uint8_t { kTop, kCenter, kBottom };

// Shows the menu as a pop-up at a screen point for `window` and waits until an item
// is chosen (ChooseItem) or the menu is dismissed. Without a display the choice is
// the next answer of RAZIVORIZ_MENU_ANSWERS.
void ShowPopup(lang::Engine& engine, QMenu* menu, int window, int x, int y, HorizontalAlign horizontal,
               VerticalAlign vertical);

}  // namespace sys
