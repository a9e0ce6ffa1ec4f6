// App bars (see AppBar.h): the rectangle arithmetic, and the X11 properties that
// make the window manager keep the work area clear of a bar.
#include "host/AppBar.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#ifdef RAZ_HAVE_XCB
#include <xcb/xcb.h>

#include <QtGui/qguiapplication_platform.h>
#endif

#include "host/TrazIvorizWin.h"
#include "host/WindowTable.h"
#include "lang/Interpreter.h"

namespace host {

AppBarEdge SetPosEdge(std::string_view word) {
  if (word == "0") return kEdgeLeft;
  if (word == "2") return kEdgeRight;
  if (word == "3") return kEdgeBottom;
  return kEdgeTop;
}

// The edge is ignored. Each side is clamped into the screen, then an inverted side collapses, so
// proposed left -10 and right -5 come back as left 0 and right 0, an empty rectangle.
BarRect QueryBarPos(AppBarEdge, BarRect proposed, QSize screen) {
  BarRect granted = proposed;
  granted.left = std::max(granted.left, 0);
  granted.top = std::max(granted.top, 0);
  granted.right = std::min(granted.right, screen.width());
  granted.bottom = std::min(granted.bottom, screen.height());
  if (granted.right < granted.left) granted.right = granted.left;
  if (granted.bottom < granted.top) granted.bottom = granted.top;
  return granted;
}

// Starts from the whole screen and moves one side in. On a 1920 by 1080 screen, a 200 wide window
// with the word "2" gets left 1720, right 1920, top 0 and bottom 1080.
BarRect RefreshBarRect(std::string_view word, QSize screen, QSize window, AppBarEdge& edge) {
  BarRect rect{0, 0, screen.width(), screen.height()};
  if (word == "0") {
    edge = kEdgeLeft;
    rect.right = rect.left + window.width();
  } else if (word == "1") {
    edge = kEdgeTop;
    rect.bottom = rect.top + window.height();
  } else if (word == "2") {
    edge = kEdgeRight;
    rect.left = rect.right - window.width();
  } else if (word == "3") {
    edge = kEdgeBottom;
    rect.top = rect.bottom - window.height();
  } else {
    edge = kEdgeLeft;
  }
  return rect;
}

BarRect PlaceBarOnEdge(AppBarEdge edge, BarRect proposed, QSize screen) {
  // The thickness is read before clamping so the bar keeps it. For example, a bottom bar proposed
  // at top 1050 and bottom 1100 on a 1080 high screen is clamped to bottom 1080, then moved up to
  // top 1030.
  const int width = proposed.width(), height = proposed.height();
  BarRect rect = proposed;
  if (edge == kEdgeTop || edge == kEdgeBottom) {
    rect.left = 0;
    rect.right = screen.width();
  } else {
    rect.top = 0;
    rect.bottom = screen.height();
  }
  rect = QueryBarPos(edge, rect, screen);
  // The granted rectangle keeps the bar's own thickness from the granted edge.
  switch (edge) {
    case kEdgeLeft: rect.right = rect.left + width; break;
    case kEdgeTop: rect.bottom = rect.top + height; break;
    case kEdgeRight: rect.left = rect.right - width; break;
    case kEdgeBottom: rect.top = rect.bottom - height; break;
  }
  return rect;
}

namespace {

// Per-engine state. Deleting watcher also ends its screen connections, because Qt drops
// connections whose context object is destroyed.
struct AppBarState : lang::SubsystemState {
  std::unique_ptr<QObject> watcher;  // work area changes, while bars exist
  bool toldNoDock = false;
};

#ifdef RAZ_HAVE_XCB
// Null when the application is not a QGuiApplication or is not running on X11. In that case every
// X11 step below does nothing.
xcb_connection_t* Connection() {
  auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
  auto* x11 = app ? app->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
  return x11 ? x11->connection() : nullptr;
}

// A blocking round trip to the X server. With only_if_exists set to 0 the atom is created if it is
// new, and a failed reply yields XCB_ATOM_NONE. xcb allocates the reply with malloc, hence
// std::free.
xcb_atom_t Atom(xcb_connection_t* connection, const char* name) {
  xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
      connection, xcb_intern_atom(connection, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr);
  const xcb_atom_t atom = reply ? reply->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
  std::free(reply);
  return atom;
}
#endif

// The display connection when the desktop offers struts; says once when it does not.
bool HasDock(lang::Engine& engine) {
#ifdef RAZ_HAVE_XCB
  if (Connection()) return true;
#endif
  AppBarState& state = engine.State<AppBarState>();
  if (!state.toldNoDock) {
    state.toldNoDock = true;
    std::fprintf(stderr, "razivoriz: the desktop offers no X11 work area: app bars reserve no screen space\n");
    std::fflush(stderr);
  }
  return false;
}

// Null for a slot with no window; each public entry point below returns early on it.
QWidget* BarForm(lang::Engine& engine, int index) {
  WindowTable& windows = Windows(engine);
  return windows.Exists(index) ? windows.at(index).form : nullptr;
}

void SetWindowType(QWidget& form, const char* type) {
#ifdef RAZ_HAVE_XCB
  xcb_connection_t* connection = Connection();
  if (!connection) return;
  const xcb_window_t window = static_cast<xcb_window_t>(form.winId());
  const xcb_atom_t value = Atom(connection, type);
  // The window manager reads the type when it takes a window on: a shown window is
  // taken off and shown again.
  const bool shown = form.isVisible();
  if (shown) form.hide();
  xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window, Atom(connection, "_NET_WM_WINDOW_TYPE"),
                      XCB_ATOM_ATOM, 32, 1, &value);
  xcb_flush(connection);
  if (shown) form.show();
#else
  (void)form;
  (void)type;
#endif
}

// A null strut removes both properties. The plain _NET_WM_STRUT takes the first four values of the
// same array, which are the left, right, top and bottom widths.
void SetStrut(QWidget& form, const std::array<uint32_t, 12>* strut) {
#ifdef RAZ_HAVE_XCB
  xcb_connection_t* connection = Connection();
  if (!connection) return;
  const xcb_window_t window = static_cast<xcb_window_t>(form.winId());
  const xcb_atom_t partial = Atom(connection, "_NET_WM_STRUT_PARTIAL"), plain = Atom(connection, "_NET_WM_STRUT");
  if (strut) {
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window, partial, XCB_ATOM_CARDINAL, 32, 12, strut->data());
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window, plain, XCB_ATOM_CARDINAL, 32, 4, strut->data());
  } else {
    xcb_delete_property(connection, window, partial);
    xcb_delete_property(connection, window, plain);
  }
  xcb_flush(connection);
#else
  (void)form;
  (void)strut;
#endif
}

// Every change of the work area tells each bar.
void WatchWorkArea(lang::Engine& engine) {
  AppBarState& state = engine.State<AppBarState>();
  // Runs only once per engine: later registrations reuse the same connections, which go to the
  // screens present at that moment.
  if (state.watcher) return;
  state.watcher = std::make_unique<QObject>();
  lang::Engine* e = &engine;
  auto tell = [e] {
    WindowTable& windows = Windows(*e);
    // The event goes to every live bar window below countBound, and never beyond the table's
    // slots.
    for (int index = 0; index < windows.countBound && index < WindowTable::kSlots; ++index)
      if (windows.Exists(index) && windows.at(index).appBar)
        lang::FireEvent(*e, "appbar:poschanged", false, index, true);
  };
  for (QScreen* screen : QGuiApplication::screens())
    QObject::connect(screen, &QScreen::availableGeometryChanged, state.watcher.get(), tell);
}

}  // namespace

void RegisterAppBar(lang::Engine& engine, int index) {
  QWidget* form = BarForm(engine, index);
  if (!form) return;
  WatchWorkArea(engine);
  // The watcher starts even without X11, so scripts still hear about work area changes.
  if (HasDock(engine)) SetWindowType(*form, "_NET_WM_WINDOW_TYPE_DOCK");
}

void ReserveAppBar(lang::Engine& engine, int index, AppBarEdge edge, BarRect rect) {
  QWidget* form = BarForm(engine, index);
  if (!form || !HasDock(engine)) return;
  // Struts count from the edges of the whole desktop (the X11 root window).
  QScreen* screen = QGuiApplication::primaryScreen();
  if (!screen) return;
  const QRect root = screen->virtualGeometry();
  // BarRect is relative to the primary screen, and origin shifts it into root coordinates. For
  // example, a primary screen at x 1920 of the virtual desktop turns left 0 into 1920.
  const QPoint origin = screen->geometry().topLeft() - root.topLeft();
  const int left = rect.left + origin.x(), right = rect.right + origin.x();
  const int top = rect.top + origin.y(), bottom = rect.bottom + origin.y();
  auto clamp = [](int value) { return static_cast<uint32_t>(std::max(value, 0)); };
  // The partial strut order is the left, right, top and bottom widths, then start and end pairs
  // for the left, right, top and bottom sides. End values are inclusive, hence bottom - 1 and
  // right - 1 from the exclusive rectangle. clamp keeps negative values out of the unsigned
  // cardinals.
  std::array<uint32_t, 12> strut{};
  switch (edge) {
    case kEdgeLeft: strut = {clamp(right), 0, 0, 0, clamp(top), clamp(bottom - 1)}; break;
    case kEdgeRight:
      strut = {0, clamp(root.width() - left), 0, 0, 0, 0, clamp(top), clamp(bottom - 1)};
      break;
    case kEdgeTop: strut = {0, 0, clamp(bottom), 0, 0, 0, 0, 0, clamp(left), clamp(right - 1)}; break;
    case kEdgeBottom:
      // For a bottom bar starting at top 1040 on a 1080 high root, the reserved width is 1080 -
      // 1040 = 40.
      strut = {0, 0, 0, clamp(root.height() - top), 0, 0, 0, 0, 0, 0, clamp(left), clamp(right - 1)};
      break;
  }
  SetStrut(*form, &strut);
}

void RemoveAppBar(lang::Engine& engine, int index) {
  QWidget* form = BarForm(engine, index);
  if (!form || !HasDock(engine)) return;
  // Space is given back before the type change, which hides a visible window and shows it again.
  SetStrut(*form, nullptr);
  SetWindowType(*form, "_NET_WM_WINDOW_TYPE_NORMAL");
}

}  // namespace host
