// Status icons (see StatusIcon.h). Where the desktop passes the mouse on the icon
// to this process (the X11 tray's icon window), presses, releases, double clicks and
// moves raise their own events; where it only reports activations (StatusNotifier),
// a click raises the press and the release, a context request the right-button
// events.
#include "host/StatusIcon.h"

#include <QImageReader>
#include <QMouseEvent>
#include <QPixmap>
#include <QSystemTrayIcon>
#include <QWidget>
#include <array>
#include <cstdio>
#include <memory>

#include "host/WindowTable.h"
#include "lang/Interpreter.h"
#include "package/ScriptPath.h"

namespace host {

namespace {

struct StatusIconState : lang::SubsystemState {
  std::array<std::unique_ptr<QSystemTrayIcon>, WindowTable::kSlots> icons;
  // The icon's own window reports the mouse: activations are not turned into events.
  std::array<bool, WindowTable::kSlots> rawMouse{};
  bool listening = false;
  bool toldNoArea = false;
};

StatusIconState& Icons(lang::Engine& engine) { return engine.State<StatusIconState>(); }

void Raise(lang::Engine& engine, int index, const char* name) { lang::FireEvent(engine, name, false, index, true); }

// Events of the mouse on the icon, by button and action.
struct IconMouseEvents {
  Qt::MouseButton button;
  QEvent::Type type;
  const char* first;
  const char* second;  // nullptr: none
};

constexpr IconMouseEvents kIconMouseEvents[] = {
    {Qt::LeftButton, QEvent::MouseButtonPress, "statusicon:mouse:down", nullptr},
    {Qt::LeftButton, QEvent::MouseButtonRelease, "statusicon:mouse:up", nullptr},
    {Qt::LeftButton, QEvent::MouseButtonDblClick, "statusicon:mouse:dblclick", nullptr},
    {Qt::RightButton, QEvent::MouseButtonPress, "statusicon:mouse:rightclick", "statusicon:mouse:right:down"},
    {Qt::RightButton, QEvent::MouseButtonRelease, "statusicon:mouse:right:up", nullptr},
    {Qt::RightButton, QEvent::MouseButtonDblClick, "statusicon:mouse:right:dblclick", nullptr},
    {Qt::NoButton, QEvent::MouseMove, "statusicon:mouse:move", nullptr},
};

void RaiseMouse(lang::Engine& engine, int index, Qt::MouseButton button, QEvent::Type type) {
  for (const IconMouseEvents& row : kIconMouseEvents) {
    if (row.type != type || (type != QEvent::MouseMove && row.button != button)) continue;
    Raise(engine, index, row.first);
    if (row.second) Raise(engine, index, row.second);
  }
}

void Activated(lang::Engine& engine, int index, QSystemTrayIcon::ActivationReason reason) {
  if (Icons(engine).rawMouse[static_cast<size_t>(index)]) return;
  switch (reason) {
    case QSystemTrayIcon::Trigger:
      RaiseMouse(engine, index, Qt::LeftButton, QEvent::MouseButtonPress);
      RaiseMouse(engine, index, Qt::LeftButton, QEvent::MouseButtonRelease);
      break;
    case QSystemTrayIcon::DoubleClick:
      RaiseMouse(engine, index, Qt::LeftButton, QEvent::MouseButtonDblClick);
      break;
    case QSystemTrayIcon::Context:
      RaiseMouse(engine, index, Qt::RightButton, QEvent::MouseButtonPress);
      RaiseMouse(engine, index, Qt::RightButton, QEvent::MouseButtonRelease);
      break;
    default:
      break;
  }
}

// The icon of a file, or an empty (transparent) one that still takes its place.
QIcon IconFromFile(const std::string& path) {
  const QString file = QString::fromLocal8Bit(package::ScriptPath(path).c_str());
  if (!path.empty() && QImageReader(file).canRead()) {
    QIcon icon(file);
    if (!icon.availableSizes().isEmpty()) return icon;
  }
  QPixmap blank(16, 16);
  blank.fill(Qt::transparent);
  return QIcon(blank);
}

// A window that goes takes its icon with it: nothing would be left to raise events for.
void ListenForUnloads(lang::Engine& engine) {
  StatusIconState& state = Icons(engine);
  if (state.listening) return;
  state.listening = true;
  Windows(engine).unloadListeners.push_back([](lang::Engine& e, int index) { HideStatusIcon(e, index); });
}

}  // namespace

void ShowStatusIcon(lang::Engine& engine, int index, const std::string& tooltip, const std::string& iconFile) {
  if (index < 0 || index >= WindowTable::kSlots) return;
  StatusIconState& state = Icons(engine);
  ListenForUnloads(engine);
  auto& icon = state.icons[static_cast<size_t>(index)];
  WindowSlot& slot = Windows(engine).at(index);
  if (!slot.statusIcon || !icon) {
    icon = std::make_unique<QSystemTrayIcon>();
    state.rawMouse[static_cast<size_t>(index)] = false;
    lang::Engine* e = &engine;
    QObject::connect(icon.get(), &QSystemTrayIcon::activated,
                     [e, index](QSystemTrayIcon::ActivationReason reason) { Activated(*e, index, reason); });
  }
  icon->setToolTip(QString::fromLocal8Bit(tooltip.substr(0, kStatusIconTipLength).c_str()));
  icon->setIcon(IconFromFile(iconFile));
  icon->show();
  slot.statusIcon = true;
  if (!QSystemTrayIcon::isSystemTrayAvailable() && !state.toldNoArea) {
    state.toldNoArea = true;
    std::fprintf(stderr, "razivoriz: the desktop has no notification area: status icons are not shown\n");
    std::fflush(stderr);
  }
}

void HideStatusIcon(lang::Engine& engine, int index) {
  if (index < 0 || index >= WindowTable::kSlots) return;
  auto& icon = Icons(engine).icons[static_cast<size_t>(index)];
  if (icon) {
    icon->hide();
    icon.reset();
  }
  Windows(engine).at(index).statusIcon = false;
}

QSystemTrayIcon* StatusIconOf(lang::Engine& engine, int index) {
  if (index < 0 || index >= WindowTable::kSlots) return nullptr;
  return Icons(engine).icons[static_cast<size_t>(index)].get();
}

bool IsStatusIconWidget(const QWidget* widget) {
  return widget && widget->window() && widget->window()->inherits("QSystemTrayIconSys");
}

namespace {

// The window whose icon the tray shows in `widget` (the icon's geometry is that
// window's place on the screen), or -1.
int IconWindowAt(lang::Engine& engine, const QWidget* widget, QPoint at) {
  StatusIconState& state = Icons(engine);
  for (int index = 0; index < WindowTable::kSlots; ++index) {
    QSystemTrayIcon* icon = state.icons[static_cast<size_t>(index)].get();
    if (!icon || !icon->isVisible()) continue;
    if (icon->geometry().contains(at) || icon->geometry() == widget->window()->geometry()) return index;
  }
  return -1;
}

}  // namespace

bool HandleStatusIconMouse(lang::Engine& engine, QWidget* widget, QMouseEvent* event) {
  const int index = IconWindowAt(engine, widget, event->globalPosition().toPoint());
  if (index < 0) return false;
  Icons(engine).rawMouse[static_cast<size_t>(index)] = true;
  RaiseMouse(engine, index, event->button(), event->type());
  return false;
}

}  // namespace host
