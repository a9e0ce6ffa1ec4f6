// Whether an X11 desktop composites (see CompositorCheck.h).
#include "host/CompositorCheck.h"

#include <QGuiApplication>
#include <QtGui/qguiapplication_platform.h>
#include <cstdlib>
#include <cstring>
#include <string>

#ifdef RAZ_HAVE_XCB
#include <xcb/xcb.h>
#endif

namespace host {
namespace {

// The screen number of $DISPLAY (":0.1" is screen 1), 0 when it names none.
int ScreenNumber() {
  // A missing DISPLAY means no screen can be named, so screen 0 is used.
  const char* display = std::getenv("DISPLAY");
  if (!display) return 0;
  const char* dot = std::strrchr(display, '.');
  const char* colon = std::strrchr(display, ':');
  // Only a dot after the last colon names a screen. "host.lan:0" has its dot before the colon and
  // gives 0. "host:0" has no dot and gives 0. ":1.2" gives 2. A non-numeric suffix also gives 0
  // through atoi.
  return dot && colon && dot > colon ? std::atoi(dot + 1) : 0;
}

}  // namespace

Compositing X11Compositing() {
#ifdef RAZ_HAVE_XCB
  auto* application = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
  // Any other platform, or no GUI application at all, cannot be asked, so the answer stays
  // kUnknown and no notice is printed.
  if (!application || QGuiApplication::platformName() != "xcb") return Compositing::kUnknown;
  auto* x11 = application->nativeInterface<QNativeInterface::QX11Application>();
  xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
  if (!connection) return Compositing::kUnknown;
  const std::string name = "_NET_WM_CM_S" + std::to_string(ScreenNumber());
  xcb_intern_atom_reply_t* atom = xcb_intern_atom_reply(
      connection, xcb_intern_atom(connection, 0, static_cast<uint16_t>(name.size()), name.c_str()), nullptr);
  if (!atom) return Compositing::kUnknown;
  xcb_get_selection_owner_reply_t* owner =
      xcb_get_selection_owner_reply(connection, xcb_get_selection_owner(connection, atom->atom), nullptr);
  // Each xcb reply is allocated by the library and freed here as soon as the needed field has been
  // read.
  std::free(atom);
  if (!owner) return Compositing::kUnknown;
  const bool active = owner->owner != XCB_NONE;
  std::free(owner);
  return active ? Compositing::kActive : Compositing::kMissing;
#else
  return Compositing::kUnknown;
#endif
}

void TranslucencyNotice::Note(Compositing compositing) {
  if (said_ || compositing != Compositing::kMissing) return;
  said_ = true;
  std::fprintf(out_,
               "razivoriz: this X11 desktop runs no compositing manager, so translucent windows are shown "
               "opaque (window shapes and colour keys still work)\n");
  std::fflush(out_);
}

void NoteTranslucency() {
  static TranslucencyNotice notice;
  // The X server is asked at most once per process: a first answer of kUnknown or kActive also
  // sets this, so later calls return at once.
  static bool asked = false;
  if (asked) return;
  asked = true;
  notice.Note(X11Compositing());
}

}  // namespace host
