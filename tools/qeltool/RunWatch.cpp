// Live reload for authors. One loop waits on three things at once: inotify for the
// folder, a signalfd for the signals that end the tool and for SIGCHLD, and a short
// timeout that lets a burst of writes (an editor saving through a temporary file)
// settle before the rebuild. The new package is built while the old application
// keeps running; a failed build leaves it running and names the bad lines (the
// build prints them); a good one stops it (SIGTERM, then SIGKILL after a grace
// period) and starts the new one. Each package goes to a new name in one temporary
// folder, removed at the end.
#include "RunWatch.h"

#include "Manifest.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/signalfd.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <thread>

namespace qeltool {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kSettleMs = 40;                  // quiet time after the last change
constexpr auto kStopGrace = std::chrono::seconds(2);
constexpr uint32_t kWatchedEvents = IN_CLOSE_WRITE | IN_MOVED_TO | IN_MOVED_FROM | IN_CREATE | IN_DELETE;

// Starts a program with the signal mask the tool had before it blocked its own.
pid_t Spawn(const std::vector<std::string>& command, const sigset_t& mask, bool quiet) {
  std::vector<char*> argv;
  for (const std::string& word : command) argv.push_back(const_cast<char*>(word.c_str()));
  argv.push_back(nullptr);
  const pid_t child = ::fork();
  if (child == 0) {
    ::sigprocmask(SIG_SETMASK, &mask, nullptr);
    if (quiet) {
      const int null = ::open("/dev/null", O_WRONLY);
      if (null >= 0) ::dup2(null, STDOUT_FILENO);
    }
    ::execv(argv[0], argv.data());
    std::perror(argv[0]);
    ::_exit(127);
  }
  return child;
}

int WaitFor(pid_t child) {
  int status = 0;
  while (::waitpid(child, &status, 0) < 0)
    if (errno != EINTR) return 1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : 1;
}

// Ends a running application: SIGTERM, then SIGKILL when it lingers.
void Stop(pid_t& child) {
  if (child <= 0) return;
  ::kill(child, SIGTERM);
  const auto until = Clock::now() + kStopGrace;
  int status = 0;
  while (::waitpid(child, &status, WNOHANG) == 0) {
    if (Clock::now() >= until) {
      ::kill(child, SIGKILL);
      ::waitpid(child, &status, 0);
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  child = 0;
}

// Names a package file for one build: a new name each time, so the running
// application's package is never rewritten under it.
class PackageNames {
 public:
  bool Make() {
    std::error_code error;
    std::string pattern = (fs::temp_directory_path(error) / "qeltool-watch-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) return false;
    folder_ = pattern;
    return true;
  }
  ~PackageNames() {
    std::error_code ignored;
    if (!folder_.empty()) fs::remove_all(folder_, ignored);
  }
  std::string Next(const std::string& name) { return (folder_ / (name + "-" + std::to_string(++count_) + ".qel")).string(); }

 private:
  fs::path folder_;
  int count_ = 0;
};

// The loop; `ending` receives the signal that ended it (0 when none did).
int Watch(const std::string& folder, const std::vector<std::string>& args, const std::string& tool,
          const std::string& engine, int& ending) {
  std::error_code error;
  const std::string name = fs::weakly_canonical(folder, error).filename().string();
  PackageNames packages;
  if (!packages.Make()) return std::fprintf(stderr, "qeltool run: cannot make a temporary folder\n"), 1;

  const int watcher = ::inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
  if (watcher < 0 || ::inotify_add_watch(watcher, folder.c_str(), kWatchedEvents) < 0) {
    std::fprintf(stderr, "qeltool run: cannot watch %s\n", folder.c_str());
    if (watcher >= 0) ::close(watcher);
    return 1;
  }
  sigset_t handled, previous;
  sigemptyset(&handled);
  for (int s : {SIGINT, SIGTERM, SIGHUP, SIGCHLD}) sigaddset(&handled, s);
  ::sigprocmask(SIG_BLOCK, &handled, &previous);
  const int signals = ::signalfd(-1, &handled, SFD_CLOEXEC | SFD_NONBLOCK);

  pid_t running = 0;
  std::string runningPackage;
  // Builds; on success replaces the running application. Standard output of the
  // build is the tool's report, not the application's: it is discarded.
  auto rebuild = [&]() {
    const std::string package = packages.Next(name);
    const auto started = Clock::now();
    const pid_t build = Spawn({tool, "build", folder, "-o", package}, previous, true);
    if (build < 0 || WaitFor(build) != 0) {
      std::fprintf(stderr, "qeltool run: the build failed%s\n",
                   running > 0 ? "; the running application stays" : "; waiting for the next change");
      std::error_code ignored;
      fs::remove(package, ignored);
      return;
    }
    const long built = static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - started).count());
    const bool restarting = running > 0;
    Stop(running);
    if (!runningPackage.empty()) {
      std::error_code ignored;
      fs::remove(runningPackage, ignored);
    }
    std::vector<std::string> command = {engine, package};
    command.insert(command.end(), args.begin(), args.end());
    running = Spawn(command, previous, false);
    runningPackage = package;
    std::fprintf(stderr, "qeltool run: %s (built in %ld ms)\n", restarting ? "restarted" : "started", built);
  };

  // The first build may make the folder's package.ini: that is no change to rebuild for.
  const bool hadManifest = fs::exists(fs::path(folder) / kManifestName, error);
  rebuild();
  if (!hadManifest) {
    alignas(inotify_event) char buffer[4096];
    while (::read(watcher, buffer, sizeof buffer) > 0) {
    }
  }
  bool pending = false;
  while (!ending) {
    pollfd waits[2] = {{watcher, POLLIN, 0}, {signals, POLLIN, 0}};
    const int ready = ::poll(waits, 2, pending ? kSettleMs : -1);
    if (ready < 0 && errno != EINTR) break;
    if (ready == 0 && pending) {  // the folder has been quiet for a moment
      pending = false;
      rebuild();
      continue;
    }
    if (waits[0].revents & POLLIN) {
      alignas(inotify_event) char buffer[4096];
      while (::read(watcher, buffer, sizeof buffer) > 0) {
      }
      pending = true;
    }
    if (waits[1].revents & POLLIN) {
      signalfd_siginfo info{};
      while (::read(signals, &info, sizeof info) == static_cast<ssize_t>(sizeof info)) {
        if (info.ssi_signo != SIGCHLD) {
          ending = static_cast<int>(info.ssi_signo);
          continue;
        }
        int status = 0;
        if (running > 0 && ::waitpid(running, &status, WNOHANG) == running) {
          running = 0;
          std::fprintf(stderr, "qeltool run: the application ended; waiting for changes (Ctrl-C ends)\n");
        }
      }
    }
  }
  Stop(running);
  ::close(watcher);
  ::close(signals);
  ::sigprocmask(SIG_SETMASK, &previous, nullptr);
  return 0;
}

}  // namespace

int WatchAndRun(const std::string& folder, const std::vector<std::string>& args, const std::string& tool,
                const std::string& engine) {
  int ending = 0;
  const int status = Watch(folder, args, tool, engine, ending);
  // Ended by a signal: the temporary folder is gone; end by the same signal, so
  // whoever started the tool sees how it ended.
  if (ending) {
    ::signal(ending, SIG_DFL);
    ::raise(ending);
  }
  return status;
}

}  // namespace qeltool
