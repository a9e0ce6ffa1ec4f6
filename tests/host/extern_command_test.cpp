// The extern command on this engine's own windows (offscreen): finding them by
// title, what it tells about a handle, messages posted and sent to them, and the
// receive state as scripts read it.
#include <unistd.h>

#include <QGuiApplication>
#include <QScreen>
#include <cstdlib>
#include <filesystem>

#include "HostFixture.h"
#include "host/ExternReceive.h"

namespace hosttest {
namespace {

namespace fs = std::filesystem;

class ExternTest : public HostTest {
 protected:
  ExternTest() {
    // A bus of its own, so that no other engine of the user answers to the titles.
    runtime = fs::temp_directory_path() / ("extern-command-" + std::to_string(::getpid()));
    fs::create_directories(runtime);
    fs::permissions(runtime, fs::perms::owner_all, fs::perm_options::replace);
    ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    MakeWindow(0, 10, 20, 30, 40)->setWindowTitle("main window");
    MakeWindow(1, 200, 20, 50, 60)->setWindowTitle("second");
    main = std::to_string(host::WindowHandle(0));
    second = std::to_string(host::WindowHandle(1));
  }
  ~ExternTest() override {
    for (int index = 0; index < host::WindowTable::kSlots; ++index) host::UnloadWindow(engine, index);
    engine.State<host::ExternState>().bus.reset();
    fs::remove_all(runtime);
  }

  fs::path runtime;
  std::string main, second;
};

std::string ScreenSize() {
  QRect screen = QGuiApplication::primaryScreen()->geometry();
  return std::to_string(screen.width()) + "^^" + std::to_string(screen.height());
}

struct Case {
  std::string expression;
  std::string expected;
};

TEST_F(ExternTest, WindowsByTitleAndHandle) {
  char self[4096];
  ssize_t length = ::readlink("/proc/self/exe", self, sizeof self - 1);
  std::string executable(self, static_cast<size_t>(std::max<ssize_t>(length, 0)));
  const Case cases[] = {
      {"extern.get.handle(\"main window\")", main},
      {"extern.get.handle(\"nobody\")", "0"},
      {"extern.activate(\"nobody\")", "0"},
      {"extern.activate(\"second\")", "1"},
      {"extern.exists(\"second\")", "1"},
      {"extern.exists(\"second\", \"TrazIvorizWin\")", "1"},
      {"extern.exists(\"second\", \"OtherClass\")", "0"},
      {"extern.exists(\"Second\")", "0"},  // titles compare exactly
      {"extern.get.titlefromhandle(" + second + ")", "second"},
      {"extern.get.titlefromhandle(12345)", ""},
      // Left, top, width, height: not right and bottom.
      {"extern.get.pos(" + second + ")", "200^^20^^50^^60"},
      {"extern.ishandle(" + main + ")", "1"},
      {"extern.ishandle(" + std::to_string(host::WindowHandle(7)) + ")", "0"},  // a slot without a window
      {"extern.ishandle(" + std::to_string(platform::EngineHandle(1, 0)) + ")", "0"},  // no such engine
      // Without a display of its own, the desktop is a window of the whole screen.
      {"extern.ishandle(extern.get.desktopwindow())", "1"},
      {"extern.isvisible(extern.get.desktopwindow())", "1"},
      {"extern.get.pos(extern.get.desktopwindow())", "0^^0^^" + ScreenSize()},
      {"extern.isvisible(" + second + ")", "1"},
      {"extern.isiconic(" + main + ")", "0"},
      {"extern.isenabled(" + main + ")", "1"},
      {"extern.get.handlefrompoint(220, 30)", second},
      {"extern.get.titlefrompoint(15, 25)", "main window"},
      {"extern.get.handlefrompoint(5000, 5000)", "0"},
      {"extern.get.windowmodulefilename(" + main + ")", executable},
      {"extern.remotehandle()", "0"},
      {"extern.received()", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(Eval(c.expression), c.expected) << c.expression;
  host::Windows(engine).at(1).form->hide();
  EXPECT_EQ(Eval("extern.isvisible(" + second + ")"), "0");
}

// Numbers posted to a window arrive when the loop runs; sent ones at once; both
// raise "extern:received:num", queued while a handler runs.
TEST_F(ExternTest, NumbersPostedAndSent) {
  const std::vector<std::string> handler = {
      "event.extern:received:num",
      "  note.n(extern.receivednum(0)\",\"extern.receivednum(1)\",\"extern.receivednum(2)\",\"extern.receivednum(3))",
      "event.end"};
  Run({"extern.sendnum(" + second + ", 70000, -1, 3, 4)", "note.posted"}, handler);
  EXPECT_EQ(Notes(), "posted");
  QCoreApplication::processEvents();
  EXPECT_EQ(Notes(), "n=4464,65535,3,4");
  // 65537 = slot 1 holds 1, slot 0 holds 1.
  Run({"extern.sendmessage(" + main + ", 32773, 65537, 2)", "note.r(extern.receivednum(0))"}, handler);
  EXPECT_EQ(Notes(), "r=1");
  idle.MyIdleHandler();
  EXPECT_EQ(Notes(), "n=1,1,2,0");
}

// A text posted to this engine's own window, one character per message.
TEST_F(ExternTest, TextToOwnWindow) {
  Run({"extern.sendstart(" + main + ")", "extern.send(" + main + ", 111)", "extern.send(" + main + ", 107)",
       "extern.sendfinish(" + main + ")"},
      {"event.extern:received", "  note.t(extern.received())", "  note.from(extern.remotehandle())", "event.end"});
  QCoreApplication::processEvents();
  EXPECT_EQ(Notes(), "t=ok,from=" + main);
}

TEST_F(ExternTest, SlotNumbersOutsideZeroToThreeAreErrors) {
  for (const char* slot : {"4", "-1", ""}) {
    engine.state.lastError.clear();
    EXPECT_EQ(Eval(std::string("extern.receivednum(") + slot + ")"), "") << slot;
    EXPECT_NE(engine.state.lastError.find("Invalid param ID (must be 0, 1, 2 or 3)"), std::string::npos) << slot;
  }
  engine.state.lastError.clear();
  EXPECT_EQ(Eval("extern.receivednum(3)"), "0");
  EXPECT_EQ(engine.state.lastError, "");
}

// "close" posts the close message to the window with that title; a word the
// command does not know is a user function.
TEST_F(ExternTest, CloseByTitleAndUserFunctions) {
  EXPECT_EQ(Eval("extern.close(\"second\")"), "1");
  EXPECT_TRUE(host::Windows(engine).Exists(1));
  QCoreApplication::processEvents();
  EXPECT_FALSE(host::Windows(engine).Exists(1));
  EXPECT_EQ(Eval("extern.close(\"second\")"), "0");
  const std::vector<std::string> functions = {"function.extern:shout(&a)", "  return(loud &a)",
                                              "function.extern:get:size(&a)", "  return(big &a)"};
  EXPECT_EQ(Eval("extern.shout(x)", functions), "loudx");
  EXPECT_EQ(Eval("extern.get.size(y)", functions), "bigy");
}

}  // namespace
}  // namespace hosttest
