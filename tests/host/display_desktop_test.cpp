// On a virtual X display with a window manager that honours struts (openbox): an
// app bar takes its rectangle out of the desktop's work area, and a status icon
// shows in a tray (trayer) and raises its mouse events. Skipped, saying why, where
// the display or those programs are missing.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QElapsedTimer>
#include <QSystemTrayIcon>
#include <QTest>
#include <cstdio>
#include <cstdlib>
#include <functional>

#include "HostFixture.h"
#include "host/StatusIcon.h"

namespace hosttest {
namespace {

std::string Output(const std::string& command) {
  std::string out;
  if (FILE* pipe = ::popen(command.c_str(), "r")) {
    char buffer[256];
    while (size_t got = std::fread(buffer, 1, sizeof buffer, pipe)) out.append(buffer, got);
    ::pclose(pipe);
  }
  return out;
}

bool Installed(const char* program) {
  return std::system((std::string("command -v ") + program + " > /dev/null 2>&1").c_str()) == 0;
}

// Lets the loop run until `done` holds or the time is up.
bool WaitFor(const std::function<bool()>& done, int milliseconds = 5000) {
  QElapsedTimer timer;
  timer.start();
  while (!done()) {
    if (timer.elapsed() > milliseconds) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    ::usleep(20 * 1000);
  }
  return true;
}

class DisplayDesktopTest : public HostTest {
 protected:
  void SetUp() override {
    const char* display = std::getenv("DISPLAY");
    const char* wanted = std::getenv("RAZ_TEST_PLATFORM");
    if (!wanted || std::string(wanted) != "xcb" || !display || !*display)
      GTEST_SKIP() << "needs a display (xvfb-run)";
    if (!Installed("openbox") || !Installed("xprop")) GTEST_SKIP() << "needs openbox and xprop (scripts/setup.sh)";
    Start({"openbox"});
    // Until it manages the screen and publishes the work area.
    if (!WaitFor([] { return WorkArea().find("CARDINAL") != std::string::npos; }))
      GTEST_SKIP() << "openbox did not start managing the screen";
  }

  void TearDown() override {
    for (pid_t child : children_) {
      ::kill(child, SIGTERM);
      ::waitpid(child, nullptr, 0);
    }
  }

  void Start(std::vector<std::string> command) {
    const pid_t child = ::fork();
    if (child == 0) {
      std::vector<char*> argv;
      for (std::string& word : command) argv.push_back(word.data());
      argv.push_back(nullptr);
      ::execvp(argv[0], argv.data());
      ::_exit(127);
    }
    if (child > 0) children_.push_back(child);
  }

  static std::string WorkArea() { return Output("xprop -root _NET_WORKAREA 2> /dev/null"); }

 private:
  std::vector<pid_t> children_;
};

TEST_F(DisplayDesktopTest, AppBarShrinksTheWorkArea) {
  MakeWindow(0, 0, 0, 20, 20);
  MakeWindow(1, 200, 200, 120, 40);
  host::Windows(engine).at(1).name = "bar";
  const std::string before = WorkArea();
  ASSERT_NE(before.find("= 0, 0, 1024, 768"), std::string::npos) << before;

  Run({"window.1.appbar.enable(1)", "window.1.appbar.refreshpos(3)"},
      Handlers({"appbar:poschanged:bar", "system:desktop:changed"}));
  EXPECT_TRUE(WaitFor([] { return WorkArea().find("= 0, 0, 1024, 728") != std::string::npos; })) << WorkArea();
  // The work area's change reaches the bar and window 0.
  std::string seen;
  EXPECT_TRUE(WaitFor([&] {
    seen += Seen() + ",";
    return seen.find("appbar:poschanged:bar") != std::string::npos &&
           seen.find("system:desktop:changed") != std::string::npos;
  })) << seen;
  EXPECT_EQ(host::Windows(engine).at(1).form->frameGeometry(), QRect(0, 728, 1024, 40));
  const std::string type = Output("xprop -id " + std::to_string(host::Windows(engine).at(1).form->winId()) +
                                  " _NET_WM_WINDOW_TYPE");
  EXPECT_NE(type.find("_NET_WM_WINDOW_TYPE_DOCK"), std::string::npos) << type;

  Run({"window.1.appbar.enable(0)"});
  EXPECT_TRUE(WaitFor([] { return WorkArea().find("= 0, 0, 1024, 768") != std::string::npos; })) << WorkArea();
}

TEST_F(DisplayDesktopTest, StatusIconShowsInTheTrayAndRaisesItsMouseEvents) {
  if (!Installed("trayer")) GTEST_SKIP() << "needs trayer (scripts/setup.sh)";
  Start({"trayer", "--edge", "top", "--align", "right", "--widthtype", "request", "--height", "24"});
  if (!WaitFor([] { return QSystemTrayIcon::isSystemTrayAvailable(); }))
    GTEST_SKIP() << "the tray did not start";
  const std::vector<std::string> handlers =
      Handlers({"statusicon:mouse:down:app", "statusicon:mouse:up:app", "statusicon:mouse:rightclick:app",
                "statusicon:mouse:right:down:app", "statusicon:mouse:right:up:app"});
  MakeWindow(0, 0, 0, 20, 20);
  host::Windows(engine).at(0).name = "app";
  Run({"window.main.statusicon.show(\"tip\", \"\")"}, handlers);
  QSystemTrayIcon* icon = host::StatusIconOf(engine, 0);
  ASSERT_NE(icon, nullptr);
  // The tray embeds the icon's window: it gets a place on the screen. (Qt may make
  // that window anew meanwhile: it is looked for before each use.)
  auto shown = [icon]() -> QWidget* {
    for (QWidget* widget : QApplication::topLevelWidgets())
      if (host::IsStatusIconWidget(widget) && widget->isVisible() && !icon->geometry().isEmpty()) return widget;
    return nullptr;
  };
  ASSERT_TRUE(WaitFor([&] { return shown() != nullptr; })) << "the icon never appeared in the tray";

  QTest::mouseClick(shown(), Qt::LeftButton, {}, QPoint(4, 4));
  ASSERT_TRUE(WaitFor([&] { return shown() != nullptr; }));
  QTest::mouseClick(shown(), Qt::RightButton, {}, QPoint(4, 4));
  WaitFor([] { return false; }, 300);  // a context menu, if any, comes and goes
  EXPECT_EQ(Seen(),
            "statusicon:mouse:down:app,statusicon:mouse:up:app,statusicon:mouse:rightclick:app,"
            "statusicon:mouse:right:down:app,statusicon:mouse:right:up:app");
  Run({"window.main.statusicon.hide()"});
  EXPECT_EQ(host::StatusIconOf(engine, 0), nullptr);
}

}  // namespace
}  // namespace hosttest
