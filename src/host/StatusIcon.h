// The status icons of script windows: one icon per window in the desktop's
// notification area (StatusNotifier on desktops that offer it, the X11 tray
// otherwise), and the script events of the mouse on it. Without a notification
// area the operations still keep the window's flag; the engine says so once on
// standard error.
#pragma once
#include <string>

#include "lang/Engine.h"

class QMouseEvent;
class QSystemTrayIcon;
class QWidget;

namespace host {

// Tooltips are cut to this many characters.
inline constexpr size_t kStatusIconTipLength = 63;

// Shows the window's icon, or changes it when the window already shows one: tooltip
// (cut to its first 63 characters), and the icon from a file (an .ico file or any
// image the toolkit reads; a file that holds none gives an empty icon).
void ShowStatusIcon(lang::Engine& engine, int index, const std::string& tooltip, const std::string& iconFile);
// Removes the window's icon (nothing when it shows none) and clears its flag.
void HideStatusIcon(lang::Engine& engine, int index);
// The icon a window shows, or nullptr.
QSystemTrayIcon* StatusIconOf(lang::Engine& engine, int index);

// The X11 tray shows an icon in a small window of this process; the application
// filter hands mouse events of such windows here instead of treating them as
// events of the engine's windows. Returns false (the icon's window handles the
// event as well).
bool IsStatusIconWidget(const QWidget* widget);
bool HandleStatusIconMouse(lang::Engine& engine, QWidget* widget, QMouseEvent* event);

}  // namespace host
