// Top-level windows of an X11 display through the toolkit's own connection (see
// X11Windows.h). Requests to the window manager are the client messages EWMH
// defines; a manager that ignores them leaves the window as it is.
#include "platform/X11Windows.h"

#include <xcb/xcb.h>

#include <QGuiApplication>
#include <array>
#include <cstdlib>
#include <cstring>
#include <map>

namespace platform::x11 {

namespace {

constexpr uint32_t kMaxPropertyWords = 1 << 16;
constexpr uint32_t kIconicState = 3;  // WM_STATE

xcb_connection_t* Connection() {
  auto* app = qGuiApp;
  if (!app || QGuiApplication::platformName() != "xcb") return nullptr;
  auto* x11 = app->nativeInterface<QNativeInterface::QX11Application>();
  return x11 ? x11->connection() : nullptr;
}

xcb_atom_t Atom(xcb_connection_t* c, const char* name) {
  static std::map<std::string, xcb_atom_t> known;
  auto it = known.find(name);
  if (it != known.end()) return it->second;
  xcb_intern_atom_reply_t* reply =
      xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr);
  xcb_atom_t atom = reply ? reply->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
  std::free(reply);
  known[name] = atom;
  return atom;
}

xcb_window_t RootOf(xcb_connection_t* c) {
  const xcb_setup_t* setup = xcb_get_setup(c);
  xcb_screen_iterator_t screens = xcb_setup_roots_iterator(setup);
  return screens.rem ? screens.data->root : 0;
}

// A property's bytes, at most kMaxPropertyWords words; nothing when the window or
// the property is missing.
std::optional<std::string> Property(xcb_connection_t* c, uint32_t window, xcb_atom_t property, xcb_atom_t type) {
  xcb_get_property_reply_t* reply =
      xcb_get_property_reply(c, xcb_get_property(c, 0, window, property, type, 0, kMaxPropertyWords), nullptr);
  if (!reply) return std::nullopt;
  std::optional<std::string> value;
  if (reply->type != XCB_ATOM_NONE) {
    int length = xcb_get_property_value_length(reply);
    value = std::string(static_cast<const char*>(xcb_get_property_value(reply)), static_cast<size_t>(length));
  }
  std::free(reply);
  return value;
}

std::vector<uint32_t> Words(const std::optional<std::string>& bytes) {
  std::vector<uint32_t> words;
  if (!bytes) return words;
  words.resize(bytes->size() / 4);
  std::memcpy(words.data(), bytes->data(), words.size() * 4);
  return words;
}

// A client message about `window`: to the root window for the manager, or to the
// window itself (`toWindow`).
bool SendClientMessage(uint32_t window, const char* type, std::array<uint32_t, 5> data, bool toWindow = false) {
  xcb_connection_t* c = Connection();
  if (!c) return false;
  xcb_client_message_event_t event{};
  event.response_type = XCB_CLIENT_MESSAGE;
  event.format = 32;
  event.window = window;
  event.type = Atom(c, type);
  for (size_t i = 0; i < data.size(); ++i) event.data.data32[i] = data[i];
  if (toWindow)
    xcb_send_event(c, 0, window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&event));
  else
    xcb_send_event(c, 0, RootOf(c), XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&event));
  xcb_flush(c);
  return true;
}

// A window manager is running: its check window names itself (EWMH). A manager
// that ended leaves its lists on the root window, stale.
bool ManagerRunning(xcb_connection_t* c) {
  xcb_atom_t check = Atom(c, "_NET_SUPPORTING_WM_CHECK");
  std::vector<uint32_t> window = Words(Property(c, RootOf(c), check, XCB_ATOM_WINDOW));
  if (window.empty()) return false;
  std::vector<uint32_t> self = Words(Property(c, window[0], check, XCB_ATOM_WINDOW));
  return !self.empty() && self[0] == window[0];
}

}  // namespace

bool Available() { return Connection() != nullptr; }

uint32_t Root() {
  xcb_connection_t* c = Connection();
  return c ? RootOf(c) : 0;
}

std::vector<uint32_t> ClientWindows() {
  xcb_connection_t* c = Connection();
  if (!c) return {};
  std::vector<uint32_t> windows;
  if (ManagerRunning(c)) {
    windows = Words(Property(c, RootOf(c), Atom(c, "_NET_CLIENT_LIST_STACKING"), XCB_ATOM_WINDOW));
    if (windows.empty()) windows = Words(Property(c, RootOf(c), Atom(c, "_NET_CLIENT_LIST"), XCB_ATOM_WINDOW));
  } else {
    // No window manager: the root's children are the top-level windows.
    xcb_query_tree_reply_t* tree = xcb_query_tree_reply(c, xcb_query_tree(c, RootOf(c)), nullptr);
    if (tree) {
      xcb_window_t* children = xcb_query_tree_children(tree);
      windows.assign(children, children + xcb_query_tree_children_length(tree));
      std::free(tree);
    }
  }
  // Both lists run bottom to top.
  return {windows.rbegin(), windows.rend()};
}

uint32_t ActiveWindow() {
  xcb_connection_t* c = Connection();
  if (!c) return 0;
  if (ManagerRunning(c)) {
    std::vector<uint32_t> active = Words(Property(c, RootOf(c), Atom(c, "_NET_ACTIVE_WINDOW"), XCB_ATOM_WINDOW));
    return active.empty() ? 0 : active[0];
  }
  // No window manager: the window with the keyboard focus (not "none" or "pointer root").
  xcb_get_input_focus_reply_t* focus = xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr);
  uint32_t window = focus && focus->focus > XCB_INPUT_FOCUS_POINTER_ROOT ? focus->focus : 0;
  std::free(focus);
  return window;
}

bool Exists(uint32_t window) {
  xcb_connection_t* c = Connection();
  if (!c || window == 0) return false;
  xcb_get_window_attributes_reply_t* reply =
      xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, window), nullptr);
  std::free(reply);
  return reply != nullptr;
}

std::optional<std::string> Title(uint32_t window) {
  xcb_connection_t* c = Connection();
  if (!c || !Exists(window)) return std::nullopt;
  if (auto name = Property(c, window, Atom(c, "_NET_WM_NAME"), Atom(c, "UTF8_STRING"))) return name;
  if (auto name = Property(c, window, XCB_ATOM_WM_NAME, XCB_GET_PROPERTY_TYPE_ANY)) return name;
  return std::string();
}

std::string ClassName(uint32_t window) {
  xcb_connection_t* c = Connection();
  if (!c) return {};
  std::optional<std::string> value = Property(c, window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING);
  if (!value) return {};
  // Two texts, each ending with a byte 0: the instance, then the class.
  size_t end = value->find('\0');
  if (end == std::string::npos) return {};
  std::string rest = value->substr(end + 1);
  return rest.substr(0, rest.find('\0'));
}

bool Viewable(uint32_t window) {
  xcb_connection_t* c = Connection();
  if (!c || window == 0) return false;
  xcb_get_window_attributes_reply_t* reply =
      xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, window), nullptr);
  bool viewable = reply && reply->map_state == XCB_MAP_STATE_VIEWABLE;
  std::free(reply);
  return viewable;
}

bool Iconic(uint32_t window) {
  xcb_connection_t* c = Connection();
  if (!c) return false;
  for (uint32_t state : Words(Property(c, window, Atom(c, "_NET_WM_STATE"), XCB_ATOM_ATOM)))
    if (state == Atom(c, "_NET_WM_STATE_HIDDEN")) return true;
  std::vector<uint32_t> wmState = Words(Property(c, window, Atom(c, "WM_STATE"), Atom(c, "WM_STATE")));
  return !wmState.empty() && wmState[0] == kIconicState;
}

std::optional<Rect> Geometry(uint32_t window) {
  xcb_connection_t* c = Connection();
  if (!c || window == 0) return std::nullopt;
  xcb_get_geometry_reply_t* geometry = xcb_get_geometry_reply(c, xcb_get_geometry(c, window), nullptr);
  if (!geometry) return std::nullopt;
  Rect rect{0, 0, geometry->width, geometry->height};
  std::free(geometry);
  xcb_translate_coordinates_reply_t* origin =
      xcb_translate_coordinates_reply(c, xcb_translate_coordinates(c, window, RootOf(c), 0, 0), nullptr);
  if (origin) {
    rect.left = origin->dst_x;
    rect.top = origin->dst_y;
    std::free(origin);
  }
  // The frame the window manager drew around it: left, right, top, bottom.
  std::vector<uint32_t> frame = Words(Property(c, window, Atom(c, "_NET_FRAME_EXTENTS"), XCB_ATOM_CARDINAL));
  if (frame.size() == 4) {
    rect.left -= static_cast<int>(frame[0]);
    rect.top -= static_cast<int>(frame[2]);
    rect.width += static_cast<int>(frame[0] + frame[1]);
    rect.height += static_cast<int>(frame[2] + frame[3]);
  }
  return rect;
}

int64_t ProcessId(uint32_t window) {
  xcb_connection_t* c = Connection();
  if (!c) return 0;
  std::vector<uint32_t> pid = Words(Property(c, window, Atom(c, "_NET_WM_PID"), XCB_ATOM_CARDINAL));
  return pid.empty() ? 0 : pid[0];
}

uint32_t WindowAt(int x, int y) {
  for (uint32_t window : ClientWindows()) {
    if (!Viewable(window)) continue;
    std::optional<Rect> rect = Geometry(window);
    if (rect && x >= rect->left && y >= rect->top && x < rect->left + rect->width && y < rect->top + rect->height)
      return window;
  }
  return 0;
}

// Source indication 2: a pager or tool acting for the user, which managers obey.
bool Activate(uint32_t window) {
  xcb_connection_t* c = Connection();
  if (!c) return false;
  uint32_t above = XCB_STACK_MODE_ABOVE;
  xcb_configure_window(c, window, XCB_CONFIG_WINDOW_STACK_MODE, &above);
  if (!ManagerRunning(c)) {  // nobody else decides: the window gets the keyboard
    xcb_set_input_focus(c, XCB_INPUT_FOCUS_POINTER_ROOT, window, XCB_CURRENT_TIME);
    xcb_flush(c);
    return true;
  }
  return SendClientMessage(window, "_NET_ACTIVE_WINDOW", {2, XCB_CURRENT_TIME, 0, 0, 0});
}

// Without a manager the window is asked as a manager would ask it (ICCCM
// WM_DELETE_WINDOW); a window that does not take part stays.
bool Close(uint32_t window) {
  xcb_connection_t* c = Connection();
  if (!c) return false;
  if (!ManagerRunning(c))
    return SendClientMessage(window, "WM_PROTOCOLS", {Atom(c, "WM_DELETE_WINDOW"), XCB_CURRENT_TIME, 0, 0, 0}, true);
  return SendClientMessage(window, "_NET_CLOSE_WINDOW", {XCB_CURRENT_TIME, 2, 0, 0, 0});
}

bool Restore(uint32_t window) {
  xcb_connection_t* c = Connection();
  if (!c) return false;
  xcb_map_window(c, window);
  return SendClientMessage(window, "_NET_ACTIVE_WINDOW", {2, XCB_CURRENT_TIME, 0, 0, 0});
}

}  // namespace platform::x11
