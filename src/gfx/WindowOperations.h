// Shared by the files of the window command: the addressed window, the per-window
// settings the command keeps beside the window table, and the operation tables
// of each topic file (joined in cmd_window.cpp).
#pragma once
#include <array>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include <QWidget>

#include "host/TrazIvorizWin.h"
#include "host/WindowTable.h"
#include "lang/CommandTable.h"
#include "lang/Engine.h"
#include "lang/Params.h"

namespace gfx {

// Settings of one window's form that belong to the window command. They go with
// the form: "create" starts them afresh.
struct WindowSettings {
  int colourKey = -1;              // 0x00BBGGRR shown transparent, -1 none
  bool keyMaskApplied = false;     // the form's mask is the colour-key mask
  uint64_t maskedImage = 0;        // paint count (WindowSlot::imagePaints) the mask was made at
  bool timerEnabled = false;       // "timer" "enabled"
  int timerDelay = 1000;           // "timer" "delay"; 0 or less: the timer never ticks
  Qt::WindowFlags topLevelFlags;   // flags to restore when a child window becomes top level
  bool hasTopLevelFlags = false;
};

struct WindowCommandState : lang::SubsystemState {
  int addressed = -1;  // window named by word 2 of the statement being run
  std::array<WindowSettings, host::WindowTable::kSlots> settings;
  std::unique_ptr<QObject> keyMaskWatcher;  // refreshes colour-key masks (WindowTransparency.cpp)
};

inline WindowCommandState& CommandState(lang::Engine& engine) { return engine.State<WindowCommandState>(); }

inline int Addressed(lang::Engine& e) { return CommandState(e).addressed; }
inline host::WindowSlot& AddressedSlot(lang::Engine& e) { return host::Windows(e).at(Addressed(e)); }
inline host::TrazIvorizWin& AddressedForm(lang::Engine& e) { return *AddressedSlot(e).form; }
inline WindowSettings& AddressedSettings(lang::Engine& e) {
  return CommandState(e).settings[static_cast<size_t>(Addressed(e))];
}

// Geometry in the engine's terms: left, top, width and height of the whole window
// (frame included), the client area inside it.
int WindowWidth(const QWidget& form);
int WindowHeight(const QWidget& form);
// Moves and sizes a window at once, the size given frame included.
void SetWindowRect(QWidget& form, int left, int top, int width, int height);

// "movable" modes: "1" or empty both axes, "xonly", "yonly", anything else fixed.
void ApplyMovable(host::WindowSlot& slot, const std::string& mode);
// Changes the window flags of a top-level form, keeping its place and visibility.
void ChangeWindowFlags(QWidget& form, Qt::WindowFlags flags);
void SetStayOnTop(QWidget& form, bool onTop);
// Places a window inside another form, or (parent nullptr) makes it top level.
void PlaceInside(lang::Engine& engine, int index, QWidget* parent);

// Creates a window in the lowest free slot (inside window `parent`, or top level
// when parent is -1) with the parameters of "create"; nothing when all are used.
lang::Result CreateWindow(lang::Engine& engine, int parent);

// Makes the form's mask follow its colour key (see WindowTransparency.cpp).
void RefreshColourKeyMask(lang::Engine& engine, int index);

// The operations on one window, by topic; cmd_window.cpp joins them.
std::span<const lang::SubCommand> GeometryOperations();
std::span<const lang::SubCommand> StyleOperations();
std::span<const lang::SubCommand> StateOperations();
std::span<const lang::SubCommand> ZOrderOperations();
std::span<const lang::SubCommand> HierarchyOperations();
std::span<const lang::SubCommand> TransparencyOperations();
std::span<const lang::SubCommand> AppBarOperations();
std::span<const lang::SubCommand> StatusIconOperations();

}  // namespace gfx
