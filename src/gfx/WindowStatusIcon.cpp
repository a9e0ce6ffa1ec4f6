// The window command's "statusicon": the window's icon in the desktop's
// notification area ("show" adds it or changes it, "hide" removes it). The
// desktop side and the mouse events are in host/StatusIcon.cpp.
#include "gfx/WindowOperations.h"
#include "host/StatusIcon.h"

namespace gfx {

using lang::Engine;
using lang::Result;

namespace {

// window.N.statusicon.show(tooltip, iconfile)
Result Show(Engine& e) {
  host::ShowStatusIcon(e, Addressed(e), Param(e, 1), Param(e, 2));
  return std::nullopt;
}

// window.N.statusicon.hide()
Result Hide(Engine& e) {
  host::HideStatusIcon(e, Addressed(e));
  return std::nullopt;
}

constexpr lang::SubCommand kStatusIconWords[] = {
    {"show", Show},  // add or change
    {"hide", Hide},  // remove
};

Result StatusIcon(Engine& e) { return lang::DispatchSubCommand(e, kStatusIconWords, 4); }

constexpr lang::SubCommand kOperations[] = {
    {"statusicon", StatusIcon},  // window.N.statusicon.WORD(...)
};

}  // namespace

std::span<const lang::SubCommand> StatusIconOperations() { return kOperations; }

}  // namespace gfx
