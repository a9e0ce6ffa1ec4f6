// Icon and pointer files named as scripts name files: "c:" and backslashes, as
// the draw command's files are (package/ScriptPath.h).
#include <gtest/gtest.h>

#include <QCursor>
#include <QGuiApplication>
#include <algorithm>
#include <fstream>

#include "DrawFilesFixture.h"
#include "gfx/image/IconCodec.h"

namespace gfxtest {
namespace {

TEST_F(DrawTest, WindowIconAndPointerFilesTakeScriptPaths) {
  std::string icon = gfx::WriteIcon(gfx::Image(16, 16, 32));
  std::ofstream(folder + "w.ico", std::ios::binary) << icon;
  icon[2] = 2;  // the same picture as a pointer file
  std::ofstream(folder + "p.cur", std::ios::binary) << icon;
  std::string scriptFolder = "c:" + folder;
  std::replace(scriptFolder.begin(), scriptFolder.end(), '/', '\\');

  Run({"window.main.icon(\"" + scriptFolder + "w.ico\")", "mouse.load(\"" + scriptFolder + "p.cur\")"});
  EXPECT_EQ(engine.state.lastError, "");
  EXPECT_FALSE(host::Windows(engine).at(0).form->windowIcon().isNull());
  ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
  EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::BitmapCursor);  // the loaded pointer, not the arrow
  Run({"mouse.cursor(normal)"});
}

}  // namespace
}  // namespace gfxtest
