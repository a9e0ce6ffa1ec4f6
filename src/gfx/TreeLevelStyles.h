// Tree views drawn by level: for every window and every depth 0 to 23, a font
// (name, size, bold, italic, underline) and six colours (text and background,
// selected text and background, hot text and background). The styles live for the
// whole run; a window's tree view uses them while its tree draw flag is set.
#pragma once
#include <array>
#include <memory>
#include <string>

#include "gfx/image/Colour.h"
#include "host/WindowTable.h"
#include "lang/Engine.h"

class QTreeWidget;

namespace gfx {

struct LevelStyle {
  std::string fontName;  // empty: the tree view's own font
  int fontSize = 0;      // points; 0: the tree view's own size
  bool bold = false, italic = false, underline = false;
  Colour text = 0, background = 0, selectedText = 0, selectedBackground = 0, hotText = 0, hotBackground = 0;
};

struct TreeLevelStyles : lang::SubsystemState {
  static constexpr int kLevels = 24;
  using WindowStyles = std::array<LevelStyle, kLevels>;
  std::array<std::unique_ptr<WindowStyles>, host::WindowTable::kSlots> windows;  // made on first use

  LevelStyle& At(int window, int level);  // level 0 to 23
};

TreeLevelStyles& LevelStyles(lang::Engine& engine);

// Makes the tree view of `window` draw its items by level while the window's tree
// draw flag is set (and as usual otherwise). Done once per tree view.
void DrawTreeByLevel(lang::Engine& engine, int window, QTreeWidget& tree);

}  // namespace gfx
