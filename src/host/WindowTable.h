// The window table: per-index state shared by every window-related part of the
// engine, slots 0 to 254, slot 0 the main window. A slot is in use while its form
// is set. Invariant: countBound is one more than the highest index ever used.
#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include <QPoint>

#include "gfx/image/Image.h"
#include "lang/Engine.h"

namespace host {

class TrazIvorizWin;

struct AnimationState {
  int direction = 0;
  int speed = 0;
  int friction = -1;     // each tick the speed drops by 10 x friction
  int sensibility = -1;  // a window animates only while this is above 0
};

struct WindowSlot {
  TrazIvorizWin* form = nullptr;
  std::string name;              // empty: no window name
  float positionX = 0;           // hundredths of a pixel
  float positionY = 0;
  bool positionFollow = true;    // idle processing moves the window to its position
  bool movable = false;          // the left button drags the window
  int dragAxis = 0;              // 0 both axes, 1 horizontal only, 2 vertical only
  bool canGoOut = false;         // may be dragged beyond the screen or its parent
  bool escapeClose = false;
  bool rightClickClose = false;
  int dragState = 0;             // 2 while the left button holds a movable window
  QPoint grab;                   // client coordinates of the last left press
  int lastKeyCode = 0;           // virtual-key code of the last key-down
  unsigned char lastKeyChar = 0; // character of the last key press
  bool mouseInside = false;
  bool statusIcon = false;
  bool appBar = false;
  int parentIndex = -1;          // window this one is placed in, -1 for top level
  bool treeDraw = false;
  bool unloading = false;        // UnloadWindow is at work on this window
  AnimationState animation;
  gfx::Image image;              // the window image painted onto the window (24 bits, 0 by 0 at first)
  uint64_t imagePaints = 0;      // counts the paints asked for after drawing (PaintWindow, draw "paint")
};

struct WindowTable : lang::SubsystemState {
  static constexpr int kSlots = 255;
  std::array<WindowSlot, kSlots> table;
  int countBound = 1;
  int skipOnce = 0;       // idle processing skips this window once, then -1
  int globalClick = 0;    // 0 none, 1 left, 2 right
  int nextIndex = 0;      // index the next form takes
  bool lowColorDisplay = false;  // the display has fewer than 16 bits per pixel (window 0 notes it)
  // Called with the index of a window being unloaded, so parts that keep per-window
  // objects (images, browsers, ...) free them.
  std::vector<std::function<void(lang::Engine&, int)>> unloadListeners;
  // The throw step of the animation, run when a dragged window is released with the
  // last two cursor samples; none until the animation is present.
  std::function<void(lang::Engine&, int, QPoint previous, QPoint current)> throwStep;

  bool Exists(int index) const {
    return index >= 0 && index < kSlots && table[static_cast<size_t>(index)].form != nullptr;
  }
  WindowSlot& at(int index) { return table[static_cast<size_t>(index)]; }
};

inline WindowTable& Windows(lang::Engine& engine) { return engine.State<WindowTable>(); }

// A window reference, the one way every command reads one: "main" is window 0;
// any other text is read as an integer expression (blanks allowed, default -1)
// and must name a slot that holds a form. -1 when the text names no window.
int ResolveWindowReference(lang::Engine& engine, std::string_view reference);
// What a command reports when a window reference it needs names no window.
inline constexpr char kInvalidWindowMessage[] = "The window index is invalid.";

// Clears the drag state of every window (before a message box).
void ClearDragStates(lang::Engine& engine);

}  // namespace host
