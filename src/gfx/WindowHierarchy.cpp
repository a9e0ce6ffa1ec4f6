// Creating windows (top level or placed inside another window) and moving a window
// into or out of another: the "create", "parent" and "getparentid" operations.
#include "gfx/WindowOperations.h"
#include "host/TrazIvorizWin.h"
#include "lang/Evaluator.h"

namespace gfx {

using lang::Engine;
using lang::Result;

namespace {

// Whether `inner` is `outer` or lies inside it, at any depth.
bool IsInside(const QWidget* inner, const QWidget* outer) {
  for (const QWidget* widget = inner; widget; widget = widget->parentWidget())
    if (widget == outer) return true;
  return false;
}

}  // namespace

void PlaceInside(Engine& engine, int index, QWidget* parent) {
  QWidget& form = *host::Windows(engine).at(index).form;
  WindowSettings& settings = CommandState(engine).settings[static_cast<size_t>(index)];
  bool shown = form.isWindow() ? form.isVisible() : !form.isHidden();
  if (parent) {
    if (form.isWindow()) {
      settings.topLevelFlags = form.windowFlags();
      settings.hasTopLevelFlags = true;
    }
    form.setParent(parent);
  } else {
    if (form.isWindow()) return;
    Qt::WindowFlags flags = settings.hasTopLevelFlags ? settings.topLevelFlags
                                                      : (Qt::Window | Qt::FramelessWindowHint | Qt::Tool);
    form.setParent(nullptr, flags);
  }
  if (shown) form.show();
}

// Steps of "create": the lowest free slot from 1 becomes the next window index and
// the skip-once index, so the new window is not moved at the first idle pass. The
// slot keeps its stored position from earlier windows (0,0 when first used).
Result CreateWindow(Engine& e, int parent) {
  host::WindowTable& windows = host::Windows(e);
  int index = -1;
  for (int candidate = 1; candidate < host::WindowTable::kSlots; ++candidate) {
    if (!windows.Exists(candidate)) {
      index = candidate;
      break;
    }
  }
  if (index < 0) return std::nullopt;
  windows.nextIndex = index;
  windows.skipOnce = index;
  if (windows.countBound <= index) windows.countBound = index + 1;

  host::WindowSlot& slot = windows.at(index);
  const float keptX = slot.positionX;
  const float keptY = slot.positionY;
  const int keptDirection = slot.animation.direction;
  host::TrazIvorizWin* form = host::CreateScriptWindow(e, index);
  slot.positionX = keptX;
  slot.positionY = keptY;
  // A new window starts at rest with the animation's defaults; only its heading is
  // kept from the slot's earlier use.
  slot.animation.direction = keptDirection;
  CommandState(e).settings[static_cast<size_t>(index)] = WindowSettings{};

  // No task-bar button; a top-level window stays on top unless p4 begins with "0".
  Qt::WindowFlags flags = form->windowFlags() | Qt::Tool;
  if (parent < 0 && NotZeroParam(e, 4)) flags |= Qt::WindowStaysOnTopHint;
  form->setWindowFlags(flags);
  if (parent >= 0) PlaceInside(e, index, windows.at(parent).form);
  slot.parentIndex = parent;
  if (NotZeroParam(e, 1)) form->show();
  slot.name = Param(e, 2);
  ApplyMovable(slot, Param(e, 3));
  slot.escapeClose = NotZeroParam(e, 5);
  slot.rightClickClose = NotZeroParam(e, 6);
  slot.canGoOut = lang::FlagParam(e, 7);
  slot.statusIcon = false;
  slot.appBar = false;
  return lang::IntegerText(index);
}

namespace {

Result CreateInside(Engine& e) { return CreateWindow(e, Addressed(e)); }

Result GetParentId(Engine& e) {
  int parent = AddressedSlot(e).parentIndex;
  if (parent == -1) return std::nullopt;
  return lang::IntegerText(parent);
}

// The control the window is placed in, measured like a window.
template <int (*Measure)(const QWidget&)>
Result ParentMeasure(Engine& e) {
  host::TrazIvorizWin& form = AddressedForm(e);
  if (form.isWindow() || !form.parentWidget()) return std::nullopt;
  return lang::IntegerText(Measure(*form.parentWidget()));
}

int LeftOf(const QWidget& widget) { return widget.x(); }
int TopOf(const QWidget& widget) { return widget.y(); }

// Places this window inside the window p1 names, or makes it top level when p1 is
// no window reference. Naming the window itself, or a window inside it, changes
// nothing: a window cannot be placed inside itself.
Result SetParent(Engine& e) {
  int self = Addressed(e);
  int target = host::ResolveWindowReference(e, Param(e, 1));
  if (target == self) return std::nullopt;
  host::WindowTable& windows = host::Windows(e);
  if (target >= 0) {
    QWidget* parent = windows.at(target).form;
    if (IsInside(parent, windows.at(self).form)) return std::nullopt;
    PlaceInside(e, self, parent);
  } else {
    PlaceInside(e, self, nullptr);
  }
  windows.at(self).parentIndex = target;
  return std::nullopt;
}

constexpr lang::SubCommand kParentWords[] = {
    {"left", ParentMeasure<LeftOf>},
    {"top", ParentMeasure<TopOf>},
    {"width", ParentMeasure<WindowWidth>},
    {"height", ParentMeasure<WindowHeight>},
    {"", SetParent},  // window.N.parent(reference)
};

Result Parent(Engine& e) { return lang::DispatchSubCommand(e, kParentWords, 4); }

constexpr lang::SubCommand kHierarchyOperations[] = {
    {"create", CreateInside},         // a new window inside this one
    {"getparentid", GetParentId},     // index of the window this one is in
    {"parent", Parent},               // read or change the window this one is in
};

}  // namespace

std::span<const lang::SubCommand> HierarchyOperations() { return kHierarchyOperations; }

}  // namespace gfx
