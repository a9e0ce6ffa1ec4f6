// The top-level windows of an X11 display, as the desktop's window manager lists
// them (EWMH): titles, states, geometry, the owning process, and the requests a
// client may make of the window manager (activate, close, restore). Available only
// while the engine runs on X11 (the "xcb" platform); elsewhere every function
// answers "no window".
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace platform::x11 {

struct Rect {
  int left = 0, top = 0, width = 0, height = 0;
};

bool Available();
// The managed top-level windows, topmost first.
std::vector<uint32_t> ClientWindows();
uint32_t Root();
uint32_t ActiveWindow();
bool Exists(uint32_t window);
// The title (_NET_WM_NAME, else WM_NAME); nothing when the window does not exist.
std::optional<std::string> Title(uint32_t window);
// The class part of WM_CLASS.
std::string ClassName(uint32_t window);
bool Viewable(uint32_t window);
bool Iconic(uint32_t window);
// The window's area on the screen, its frame included when the manager reports one.
std::optional<Rect> Geometry(uint32_t window);
// The process id the window declares (_NET_WM_PID), 0 when it declares none.
int64_t ProcessId(uint32_t window);
// The topmost viewable managed window containing the screen point, 0 when none.
uint32_t WindowAt(int x, int y);

// Requests to the window manager; false when the display is not X11.
bool Activate(uint32_t window);
bool Close(uint32_t window);
bool Restore(uint32_t window);

}  // namespace platform::x11
