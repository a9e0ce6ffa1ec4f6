// The menu table and what menus do on the desktop (see MenuTable.h).
#include "sys/MenuTable.h"

#include <QAction>
#include <QEvent>
#include <QMenu>
#include <QMenuBar>
#include <QWidget>
#include <cstdio>
#include <cstdlib>

#include "host/ScriptedAnswers.h"
#include "host/TrazIvorizWin.h"
#include "host/WindowTable.h"
#include "lang/Interpreter.h"

namespace sys {

namespace {

constexpr char kIdentifierProperty[] = "razivorizItem";
constexpr char kStateProperty[] = "razivorizState";

// A menu bar lies across the top of its window, as high as its items need.
void Fit(QMenuBar* bar) {
  const int width = bar->parentWidget()->width();
  bar->setGeometry(0, 0, width, bar->heightForWidth(width) > 0 ? bar->heightForWidth(width) : bar->sizeHint().height());
}

// Keeps a menu bar fitted as its window changes size.
class MenuBarFitter : public QObject {
 public:
  MenuBarFitter(QMenuBar* bar, QWidget* window) : QObject(bar), bar_(bar) { window->installEventFilter(this); }

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Resize) Fit(bar_);
    return false;
  }

 private:
  QMenuBar* bar_;
};

void ShowItemsOn(QMenuBar* bar, QMenu* menu) {
  bar->clear();
  if (menu) bar->addActions(menu->actions());
  Fit(bar);
}

// The property a bar keeps of the menu it shows.
constexpr char kBarMenuProperty[] = "razivorizMenu";

QMenu* MenuShownBy(QMenuBar* bar) { return qobject_cast<QMenu*>(bar->property(kBarMenuProperty).value<QObject*>()); }

}  // namespace

MenuState::~MenuState() {
  for (auto& [window, bar] : bars) delete bar.data();
  for (auto& [number, menu] : menus) delete menu.data();
}

MenuState& Menus(lang::Engine& engine) { return engine.State<MenuState>(); }

QMenu* MenuOf(lang::Engine& engine, int number) {
  MenuState& state = Menus(engine);
  auto found = state.menus.find(number);
  return found == state.menus.end() ? nullptr : found->second.data();
}

QMenu* CreateMenu(lang::Engine& engine, int number) {
  QPointer<QMenu>& slot = Menus(engine).menus[number];
  if (slot) slot->deleteLater();
  slot = new QMenu();
  return slot.data();
}

QAction* AddItem(lang::Engine& engine, QMenu* menu, int identifier, const QString& text) {
  QAction* item = menu->addAction(text);
  item->setProperty(kIdentifierProperty, identifier);
  QObject::connect(item, &QAction::triggered, item, [&engine, item](bool checked) {
    // The check mark is the script's: choosing an item leaves it as it was
    // (a checked item is a checkable action, which has just turned it over).
    if (item->isCheckable()) item->setChecked(!checked);
    ChooseItem(engine, item);
  });
  return item;
}

QAction* FindItem(QMenu* menu, int identifier) {
  if (!menu) return nullptr;
  for (QAction* action : menu->actions()) {
    if (IsItem(action) && IdentifierOf(action) == identifier) return action;
    if (QAction* inner = FindItem(action->menu(), identifier)) return inner;
  }
  return nullptr;
}

bool IsItem(const QAction* action) { return action->property(kIdentifierProperty).isValid(); }

int IdentifierOf(const QAction* item) { return item->property(kIdentifierProperty).toInt(); }

ItemState StateOf(const QAction* item) {
  return static_cast<ItemState>(item->property(kStateProperty).toInt());
}

void SetState(QAction* item, ItemState state) {
  item->setProperty(kStateProperty, static_cast<int>(state));
  item->setEnabled(state != ItemState::kGreyed);
}

bool SetChecked(QAction* item, bool checked) {
  const bool before = item->isChecked();
  // Only a checked item is checkable, so unchecked items show no empty box.
  if (checked) item->setCheckable(true);
  item->setChecked(checked);
  if (!checked) item->setCheckable(false);
  return before;
}

void ChooseItem(lang::Engine& engine, QAction* item) {
  if (StateOf(item) == ItemState::kDisabled) return;
  // The choice reaches the engine as a message of its own, handled in the loop after
  // what runs now (a pop-up shown by a handler returns first): each choice then sets
  // the last menu item just before its "menu:click" runs.
  const int identifier = IdentifierOf(item) & 0xFFFF;
  MenuState& state = Menus(engine);
  QMetaObject::invokeMethod(
      &state.messages,
      [&engine, identifier] {
        Menus(engine).lastMenuItem = identifier;
        lang::FireEvent(engine, "menu:click", false, 0, true);
      },
      Qt::QueuedConnection);
}

void SetMenuBar(lang::Engine& engine, int window, QMenu* menu) {
  MenuState& state = Menus(engine);
  QPointer<QMenuBar>& bar = state.bars[window];
  if (!menu) {
    delete bar.data();
    state.bars.erase(window);
    return;
  }
  QWidget* form = host::Windows(engine).at(window).form;
  if (!bar) {
    bar = new QMenuBar(form);
    bar->setNativeMenuBar(false);
    new MenuBarFitter(bar, form);
  }
  bar->setProperty(kBarMenuProperty, QVariant::fromValue<QObject*>(menu));
  ShowItemsOn(bar, menu);
  bar->show();
}

void RedrawMenuBars(lang::Engine& engine, QMenu* menu) {
  for (auto& [window, bar] : Menus(engine).bars) {
    if (bar && MenuShownBy(bar) == menu) {
      ShowItemsOn(bar, menu);
      bar->update();
    }
  }
}

void ShowPopup(lang::Engine& engine, QMenu* menu, int window, int x, int y, HorizontalAlign horizontal,
               VerticalAlign vertical) {
  if (host::Headless()) {
    const std::optional<std::string> answer = host::NextScriptedAnswer("RAZIVORIZ_MENU_ANSWERS", ',');
    const int identifier = answer ? std::atoi(answer->c_str()) : 0;
    if (identifier == 0) return;  // dismissed
    QAction* item = FindItem(menu, identifier);
    if (!item || !item->isEnabled() || StateOf(item) == ItemState::kDisabled) {
      std::fprintf(stderr, "razivoriz: the menu answer %d names no item that can be chosen; the menu is dismissed\n",
                   identifier);
      return;
    }
    item->trigger();
    return;
  }
  host::WindowTable& windows = host::Windows(engine);
  if (windows.Exists(window)) {
    QWidget* form = windows.at(window).form;
    form->raise();
    form->activateWindow();
  }
  const QSize size = menu->sizeHint();
  QPoint at(x, y);
  if (horizontal == HorizontalAlign::kCenter) at.rx() -= size.width() / 2;
  if (horizontal == HorizontalAlign::kRight) at.rx() -= size.width();
  if (vertical == VerticalAlign::kCenter) at.ry() -= size.height() / 2;
  if (vertical == VerticalAlign::kBottom) at.ry() -= size.height();
  menu->exec(at);
}

}  // namespace sys
