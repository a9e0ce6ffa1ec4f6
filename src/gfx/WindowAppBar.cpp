// The window command's "appbar": registering a window as a desktop app bar
// ("enable"), reserving its rectangle on an edge ("setpos") and docking it to an
// edge of the screen at its current thickness ("refreshpos"). The desktop side is
// in host/AppBar.cpp.
#include <QGuiApplication>
#include <QScreen>

#include "gfx/WindowOperations.h"
#include "host/AppBar.h"

namespace gfx {

using lang::Engine;
using lang::Result;

namespace {

QSize ScreenSize() {
  QScreen* screen = QGuiApplication::primaryScreen();
  return screen ? screen->geometry().size() : QSize(0, 0);
}

// Screen rectangles count from the primary screen's corner.
QPoint ScreenOrigin() {
  QScreen* screen = QGuiApplication::primaryScreen();
  return screen ? screen->geometry().topLeft() : QPoint(0, 0);
}

// window.N.appbar.enable(flag): "1" registers the bar once; anything else removes it.
Result Enable(Engine& e) {
  host::WindowSlot& slot = AddressedSlot(e);
  if (Param(e, 1) == "1") {
    if (!slot.appBar) host::RegisterAppBar(e, Addressed(e));
    slot.appBar = true;
  } else {
    if (slot.appBar) host::RemoveAppBar(e, Addressed(e));
    slot.appBar = false;
  }
  return std::nullopt;
}

// window.N.appbar.setpos(edge, left, top, width, height): reserves the rectangle
// the desktop grants; the window stays where it is.
Result SetPos(Engine& e) {
  QWidget& form = AddressedForm(e);
  const QPoint origin = ScreenOrigin();
  const int left = lang::IntParam(e, 2, form.x() - origin.x()), top = lang::IntParam(e, 3, form.y() - origin.y());
  const int width = lang::IntParam(e, 4, WindowWidth(form)), height = lang::IntParam(e, 5, WindowHeight(form));
  const host::AppBarEdge edge = host::SetPosEdge(Param(e, 1));
  const host::BarRect granted = host::QueryBarPos(edge, {left, top, left + width, top + height}, ScreenSize());
  if (AddressedSlot(e).appBar) host::ReserveAppBar(e, Addressed(e), edge, granted);
  return std::nullopt;
}

// window.N.appbar.refreshpos(edge): docks the window to the edge ("0" left, "1" top,
// "2" right, "3" bottom) at its width or height, across the screen.
Result RefreshPos(Engine& e) {
  QWidget& form = AddressedForm(e);
  const QSize screen = ScreenSize();
  host::AppBarEdge edge;
  host::BarRect rect =
      host::RefreshBarRect(Param(e, 1), screen, QSize(WindowWidth(form), WindowHeight(form)), edge);
  rect = host::PlaceBarOnEdge(edge, rect, screen);
  if (AddressedSlot(e).appBar) host::ReserveAppBar(e, Addressed(e), edge, rect);
  const QPoint origin = ScreenOrigin();
  SetWindowRect(form, rect.left + origin.x(), rect.top + origin.y(), rect.width(), rect.height());
  host::WindowSlot& slot = AddressedSlot(e);
  slot.positionX = static_cast<float>(rect.left + origin.x()) * 100.0f;
  slot.positionY = static_cast<float>(rect.top + origin.y()) * 100.0f;
  return std::nullopt;
}

constexpr lang::SubCommand kAppBarWords[] = {
    {"enable", Enable},          // register or remove
    {"setpos", SetPos},          // reserve a rectangle
    {"refreshpos", RefreshPos},  // dock to an edge
};

Result AppBar(Engine& e) { return lang::DispatchSubCommand(e, kAppBarWords, 4); }

constexpr lang::SubCommand kOperations[] = {
    {"appbar", AppBar},  // window.N.appbar.WORD(...)
};

}  // namespace

std::span<const lang::SubCommand> AppBarOperations() { return kOperations; }

}  // namespace gfx
