// Translucent windows on X11 need a compositing manager: without one the desktop
// shows them opaque (or black where a picture has no pixels), and the author sees no
// reason. The engine asks the X server whether a compositing manager owns the screen's
// _NET_WM_CM_Sn selection, and says once on standard error when none does.
#pragma once
#include <cstdio>

namespace host {

enum class Compositing {
  kUnknown,  // not on X11 (offscreen, Wayland): nothing to say
  kActive,   // a compositing manager runs
  kMissing,  // X11 without one
};

// Asks the X server of the application (QGuiApplication on "xcb").
Compositing X11Compositing();

// Says it once: the first Note with kMissing prints the line, later ones nothing.
class TranslucencyNotice {
 public:
  explicit TranslucencyNotice(FILE* out = stderr) : out_(out) {}
  void Note(Compositing compositing);
  bool said() const { return said_; }

 private:
  FILE* out_;
  bool said_ = false;
};

// Called when a script asks for a see-through window (opacity below 255): the
// process-wide notice, with the X server asked the first time only.
void NoteTranslucency();

}  // namespace host
