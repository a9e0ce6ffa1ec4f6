// App bars: a script window docked to an edge of the screen, keeping the desktop's
// work area clear of it. On X11 the window becomes a dock window with a partial
// strut (_NET_WM_WINDOW_TYPE_DOCK, _NET_WM_STRUT_PARTIAL), which the window manager
// takes out of the work area (_NET_WORKAREA). Elsewhere the flags and the window's
// placement work alike but no space is reserved; the engine says so once.
#pragma once
#include <QRect>
#include <QSize>
#include <string_view>

#include "lang/Engine.h"

namespace host {

enum AppBarEdge { kEdgeLeft = 0, kEdgeTop = 1, kEdgeRight = 2, kEdgeBottom = 3 };

// A bar's rectangle as the desktop keeps it: right and bottom are exclusive.
struct BarRect {
  int left = 0, top = 0, right = 0, bottom = 0;
  int width() const { return right - left; }
  int height() const { return bottom - top; }
  bool operator==(const BarRect&) const = default;
};

// The edge word of "setpos": "0" left, "2" right, "3" bottom, anything else top.
AppBarEdge SetPosEdge(std::string_view word);

// What the desktop grants a bar that asks for `proposed` on `edge`: the rectangle
// kept inside the screen.
BarRect QueryBarPos(AppBarEdge edge, BarRect proposed, QSize screen);

// Where "refreshpos" puts a window of size `window` for the edge word: the screen
// rectangle cut to the window's width (left, right) or height (top, bottom) on
// that edge; any other word is the left edge with the whole screen. The edge
// placed on is returned in `edge`.
BarRect RefreshBarRect(std::string_view word, QSize screen, QSize window, AppBarEdge& edge);

// Places a bar on an edge: across the whole screen along the edge, keeping its
// thickness, as the desktop grants it.
BarRect PlaceBarOnEdge(AppBarEdge edge, BarRect proposed, QSize screen);

// Registering and placing a window's bar with the desktop. Registration makes the
// window a dock window; placing reserves its rectangle on the edge; removing gives
// the space back and makes it a normal window again. While any bar is registered,
// every change of the work area raises "appbar:poschanged" for each bar's window.
void RegisterAppBar(lang::Engine& engine, int index);
void ReserveAppBar(lang::Engine& engine, int index, AppBarEdge edge, BarRect rect);
void RemoveAppBar(lang::Engine& engine, int index);

}  // namespace host
