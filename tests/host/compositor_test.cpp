// The notice about translucent windows on an X11 desktop that does not composite:
// said once, and only when the X server has no compositing manager; on the virtual
// display (no manager) it is missing until a window owns the manager's selection.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QtGui/qguiapplication_platform.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "HostFixture.h"
#include "host/CompositorCheck.h"

#ifdef RAZ_HAVE_XCB
#include <xcb/xcb.h>
#endif

namespace hosttest {
namespace {

std::string Said(const std::vector<host::Compositing>& notes) {
  FILE* out = std::tmpfile();
  host::TranslucencyNotice notice(out);
  for (host::Compositing c : notes) notice.Note(c);
  std::rewind(out);
  std::string text;
  for (int c; (c = std::fgetc(out)) != EOF;) text += static_cast<char>(c);
  std::fclose(out);
  return text;
}

TEST(CompositorNotice, SaidOnceAndOnlyWithoutAManager) {
  using host::Compositing;
  const std::string line =
      "razivoriz: this X11 desktop runs no compositing manager, so translucent windows are shown opaque "
      "(window shapes and colour keys still work)\n";
  EXPECT_EQ(Said({Compositing::kMissing, Compositing::kMissing, Compositing::kMissing}), line);
  EXPECT_EQ(Said({Compositing::kActive, Compositing::kUnknown}), "");
  EXPECT_EQ(Said({Compositing::kUnknown, Compositing::kMissing}), line);
}

TEST(CompositorNotice, OffscreenIsNotAskedAbout) {
  Application();
  if (QGuiApplication::platformName() == "xcb") GTEST_SKIP() << "runs without a display";
  EXPECT_EQ(host::X11Compositing(), host::Compositing::kUnknown);
}

#ifdef RAZ_HAVE_XCB
// On the virtual display: nothing composites, until this test takes the manager's
// selection itself, as a compositing manager does.
TEST(DisplayCompositor, TheManagersSelectionTells) {
  Application();
  if (QGuiApplication::platformName() != "xcb") GTEST_SKIP() << "needs a display (xvfb-run)";
  EXPECT_EQ(host::X11Compositing(), host::Compositing::kMissing);
  auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
  xcb_connection_t* c = x11->connection();
  xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
  xcb_window_t window = xcb_generate_id(c);
  xcb_create_window(c, XCB_COPY_FROM_PARENT, window, screen->root, 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                    XCB_COPY_FROM_PARENT, 0, nullptr);
  const char* name = "_NET_WM_CM_S0";
  xcb_intern_atom_reply_t* atom =
      xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr);
  ASSERT_NE(atom, nullptr);
  xcb_set_selection_owner(c, window, atom->atom, XCB_CURRENT_TIME);
  xcb_flush(c);
  EXPECT_EQ(host::X11Compositing(), host::Compositing::kActive);
  xcb_destroy_window(c, window);
  xcb_flush(c);
  std::free(atom);
}
#endif

}  // namespace
}  // namespace hosttest
