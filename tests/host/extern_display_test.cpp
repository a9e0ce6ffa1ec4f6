// The extern command on an X11 display with a window manager: another program's
// window found by title among the desktop's windows, what the command tells about
// it, and activating and closing it through the manager. Runs under xvfb-run (the
// display suite); skips offscreen or without openbox.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <QGuiApplication>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <thread>

#include "HostFixture.h"
#include "host/ExternReceive.h"
#include "platform/MessageBus.h"

namespace hosttest {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

xcb_atom_t Intern(xcb_connection_t* c, const char* name) {
  xcb_intern_atom_reply_t* reply =
      xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr);
  xcb_atom_t atom = reply ? reply->atom : 0;
  std::free(reply);
  return atom;
}

// Another X11 client: one titled window that ends its process when the window
// manager asks it to close.
[[noreturn]] void ForeignClient() {
  xcb_connection_t* c = xcb_connect(nullptr, nullptr);
  if (xcb_connection_has_error(c)) ::_exit(2);
  xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
  xcb_window_t window = xcb_generate_id(c);
  uint32_t events = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
  xcb_create_window(c, XCB_COPY_FROM_PARENT, window, screen->root, 300, 200, 120, 80, 0,
                    XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, XCB_CW_EVENT_MASK, &events);
  const char title[] = "foreign window";
  xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8, sizeof title - 1, title);
  const char wmClass[] = "foreign\0Foreign";
  xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 8, sizeof wmClass, wmClass);
  uint32_t pid = static_cast<uint32_t>(::getpid());
  xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, Intern(c, "_NET_WM_PID"), XCB_ATOM_CARDINAL, 32, 1, &pid);
  xcb_atom_t deleteWindow = Intern(c, "WM_DELETE_WINDOW");
  xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, Intern(c, "WM_PROTOCOLS"), XCB_ATOM_ATOM, 32, 1,
                      &deleteWindow);
  xcb_map_window(c, window);
  xcb_flush(c);
  while (xcb_generic_event_t* event = xcb_wait_for_event(c)) {
    if ((event->response_type & 0x7F) == XCB_CLIENT_MESSAGE &&
        reinterpret_cast<xcb_client_message_event_t*>(event)->data.data32[0] == deleteWindow)
      ::_exit(0);
    std::free(event);
  }
  ::_exit(3);
}

bool OnPath(const char* program) {
  std::string path = std::getenv("PATH") ? std::getenv("PATH") : "";
  size_t start = 0;
  while (start <= path.size()) {
    size_t end = path.find(':', start);
    std::string folder = path.substr(start, end == std::string::npos ? std::string::npos : end - start);
    if (::access((folder + "/" + program).c_str(), X_OK) == 0) return true;
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return false;
}

class DisplayExternTest : public HostTest {
 protected:
  void SetUp() override {
    if (QGuiApplication::platformName() != "xcb") GTEST_SKIP() << "needs an X11 display (runs under xvfb-run)";
    bool withManager = std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) !=
                       "WithoutWindowManager";
    if (withManager && !OnPath("openbox"))
      GTEST_SKIP() << "needs the openbox window manager (scripts/setup.sh installs it)";
    runtime = fs::temp_directory_path() / ("extern-display-" + std::to_string(::getpid()));
    fs::create_directories(runtime);
    fs::permissions(runtime, fs::perms::owner_all, fs::perm_options::replace);
    ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    manager = withManager ? ::fork() : -1;
    if (manager == 0) {
      int null = ::open("/dev/null", O_WRONLY);
      ::dup2(null, 1);
      ::dup2(null, 2);
      ::execlp("openbox", "openbox", "--sm-disable", static_cast<char*>(nullptr));
      ::_exit(127);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    client = ::fork();
    if (client == 0) ForeignClient();
  }
  void TearDown() override {
    for (pid_t pid : {client, manager})
      if (pid > 0) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
      }
    for (int index = 0; index < host::WindowTable::kSlots; ++index) host::UnloadWindow(engine, index);
    engine.State<host::ExternState>().bus.reset();
    if (!runtime.empty()) fs::remove_all(runtime);
  }

  // Evaluates until the value is `expected` or 5 s passed; the last value.
  std::string EvalUntil(const std::string& expression, const std::string& expected) {
    std::string value;
    for (Clock::time_point deadline = Clock::now() + std::chrono::seconds(5); Clock::now() < deadline;) {
      value = Eval(expression);
      if (value == expected) break;
      QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return value;
  }

  // The foreign client's exit status once it ended (it ends when asked to close);
  // -1 when it still runs after 5 s.
  int WaitForClient() {
    for (Clock::time_point deadline = Clock::now() + std::chrono::seconds(5); Clock::now() < deadline;) {
      int status = 0;
      if (::waitpid(client, &status, WNOHANG) == client) {
        client = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return -1;
  }

  fs::path runtime;
  pid_t manager = -1, client = -1;
};

TEST_F(DisplayExternTest, AnotherProgramsWindow) {
  MakeWindow(0, 40, 40, 100, 100)->setWindowTitle("engine window");
  QCoreApplication::processEvents();
  EXPECT_EQ(EvalUntil("extern.exists(\"foreign window\")", "1"), "1");
  uint32_t foreign = static_cast<uint32_t>(std::stoul(Eval("extern.get.handle(\"foreign window\")")));
  ASSERT_NE(foreign, 0u);
  EXPECT_FALSE(platform::IsEngineHandle(foreign));
  std::string handle = std::to_string(foreign);
  char self[4096];
  ssize_t length = ::readlink("/proc/self/exe", self, sizeof self - 1);
  const struct {
    std::string expression, expected;
  } cases[] = {
      {"extern.get.titlefromhandle(" + handle + ")", "foreign window"},
      {"extern.exists(\"foreign window\", \"Foreign\")", "1"},
      {"extern.exists(\"foreign window\", \"TrazIvorizWin\")", "0"},
      {"extern.ishandle(" + handle + ")", "1"},
      {"extern.isvisible(" + handle + ")", "1"},
      {"extern.isiconic(" + handle + ")", "0"},
      // The client forked from this test: the same executable.
      {"extern.get.windowmodulefilename(" + handle + ")", std::string(self, static_cast<size_t>(length))},
      // An engine window is named by its bus handle, also where the display is asked.
      {"extern.get.handle(\"engine window\")", std::to_string(host::WindowHandle(0))},
      {"extern.get.handlefrompoint(60, 60)", std::to_string(host::WindowHandle(0))},
  };
  // The display may still be placing the windows on a busy machine: each answer is given time to settle.
  for (const auto& c : cases) EXPECT_EQ(EvalUntil(c.expression, c.expected), c.expected) << c.expression;
  // Width and height of the window with its frame, never right and bottom.
  std::string pos = Eval("extern.get.pos(" + handle + ")");
  int left = 0, top = 0, width = 0, height = 0;
  ASSERT_EQ(std::sscanf(pos.c_str(), "%d^^%d^^%d^^%d", &left, &top, &width, &height), 4) << pos;
  EXPECT_GE(width, 120);
  EXPECT_LT(width, 200);
  EXPECT_GE(height, 80);
  EXPECT_LT(height, 200);
  std::string middle = std::to_string(left + width / 2) + ", " + std::to_string(top + height / 2);
  EXPECT_EQ(Eval("extern.get.handlefrompoint(" + middle + ")"), handle);
  EXPECT_EQ(Eval("extern.get.titlefrompoint(" + middle + ")"), "foreign window");

  EXPECT_EQ(Eval("extern.activate(\"foreign window\")"), "1");
  EXPECT_EQ(EvalUntil("extern.get.foregroundwindow()", handle), handle);
  EXPECT_EQ(Eval("extern.close(\"foreign window\")"), "1");
  EXPECT_EQ(WaitForClient(), 0);
  EXPECT_EQ(EvalUntil("extern.get.handle(\"foreign window\")", "0"), "0");
}

// Without a window manager the top-level windows are the root window's children.
TEST_F(DisplayExternTest, WithoutWindowManager) {
  MakeWindow(0, 40, 40, 100, 100)->setWindowTitle("engine window");
  QCoreApplication::processEvents();
  EXPECT_EQ(EvalUntil("extern.exists(\"foreign window\")", "1"), "1");
  std::string handle = Eval("extern.get.handle(\"foreign window\")");
  EXPECT_EQ(Eval("extern.get.titlefromhandle(" + handle + ")"), "foreign window");
  EXPECT_EQ(Eval("extern.get.pos(" + handle + ")"), "300^^200^^120^^80");
  EXPECT_EQ(Eval("extern.get.handle(\"engine window\")"), std::to_string(host::WindowHandle(0)));
  EXPECT_EQ(Eval("extern.activate(\"foreign window\")"), "1");
  EXPECT_EQ(EvalUntil("extern.get.foregroundwindow()", handle), handle);
  EXPECT_EQ(Eval("extern.close(\"foreign window\")"), "1");
  EXPECT_EQ(WaitForClient(), 0);
}

}  // namespace
}  // namespace hosttest
