// qeltool run: builds a folder or a single source script into a temporary package
// (through "qeltool build", so a folder and its package behave the same) and runs
// the engine on it; the exit status is the engine's. SIGTERM, SIGINT or SIGHUP to
// the tool go on to the program it waits for, and the tool then ends by the same
// signal after removing its temporary folder.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <string>
#include <vector>

#include "Checker.h"
#include "Manifest.h"
#include "RunWatch.h"
#include "Tool.h"
#include "lang/Random.h"
#include "lang/TextOps.h"
#include "package/PackageFormat.h"

namespace qeltool {

namespace {

namespace fs = std::filesystem;

std::string SelfPath() {
  char path[4096];
  ssize_t length = ::readlink("/proc/self/exe", path, sizeof path - 1);
  return length > 0 ? std::string(path, static_cast<size_t>(length)) : std::string();
}

// The engine: $RAZIVORIZ, else "razivoriz" beside this tool.
std::string EnginePath() {
  if (const char* engine = std::getenv("RAZIVORIZ"); engine && *engine) return engine;
  return (fs::path(SelfPath()).parent_path() / "razivoriz").string();
}

// Whether text ends with the lower-case suffix, ignoring the letter case of text.
bool EndsWith(const std::string& text, const std::string& suffix) {
  return text.size() >= suffix.size() &&
         lang::AsciiLower(std::string_view(text).substr(text.size() - suffix.size())) == suffix;
}

constexpr int kForwardedSignals[] = {SIGTERM, SIGINT, SIGHUP};

volatile sig_atomic_t waitedFor = 0;  // the child being waited for, or 0
volatile sig_atomic_t received = 0;   // the first forwarded signal, or 0

void Forward(int signal) {
  if (!received) received = signal;
  if (waitedFor > 0) ::kill(static_cast<pid_t>(waitedFor), signal);
}

// Forwards the signals to the child while the tool waits for it. A signal the tool
// was started to ignore (nohup, a background job) stays ignored, for the child too.
class ForwardSignals {
 public:
  ForwardSignals() {
    struct sigaction action {};
    action.sa_handler = Forward;
    sigemptyset(&action.sa_mask);
    for (size_t i = 0; i < std::size(kForwardedSignals); ++i) {
      ::sigaction(kForwardedSignals[i], nullptr, &saved_[i]);
      if (saved_[i].sa_handler != SIG_IGN) ::sigaction(kForwardedSignals[i], &action, nullptr);
    }
  }
  ~ForwardSignals() {
    waitedFor = 0;
    for (size_t i = 0; i < std::size(kForwardedSignals); ++i) ::sigaction(kForwardedSignals[i], &saved_[i], nullptr);
  }
  // In the child: back to what the tool was started with.
  void Restore() const {
    for (size_t i = 0; i < std::size(kForwardedSignals); ++i) ::sigaction(kForwardedSignals[i], &saved_[i], nullptr);
  }

 private:
  struct sigaction saved_[std::size(kForwardedSignals)] {};
};

// Runs a program and waits; the exit status, or 1 when it could not run or died.
// With quiet set its standard output is discarded (its errors still show).
int RunAndWait(const std::vector<std::string>& command, bool quiet = false) {
  if (received) return 1;  // a signal came before: nothing more is started
  std::vector<char*> argv;
  for (const std::string& word : command) argv.push_back(const_cast<char*>(word.c_str()));
  argv.push_back(nullptr);
  ForwardSignals forwarding;
  // Held back around the fork: the parent forwards them once it knows the child,
  // and the child starts with the actions the tool was started with.
  sigset_t held, previous;
  sigemptyset(&held);
  for (int signal : kForwardedSignals) sigaddset(&held, signal);
  ::sigprocmask(SIG_BLOCK, &held, &previous);
  pid_t child = ::fork();
  if (child == 0) {
    forwarding.Restore();
    ::sigprocmask(SIG_SETMASK, &previous, nullptr);
    if (quiet) {
      int null = ::open("/dev/null", O_WRONLY);
      if (null >= 0) ::dup2(null, STDOUT_FILENO);
    }
    ::execv(argv[0], argv.data());
    std::perror(argv[0]);
    ::_exit(127);
  }
  if (child > 0) waitedFor = child;
  ::sigprocmask(SIG_SETMASK, &previous, nullptr);
  if (child < 0) return 1;
  int status = 0;
  while (::waitpid(child, &status, 0) < 0)
    if (errno != EINTR) return 1;
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  return 1;
}

// Removes the temporary folder when the run ends.
struct TemporaryFolder {
  fs::path path;
  ~TemporaryFolder() {
    std::error_code ignored;
    if (!path.empty()) fs::remove_all(path, ignored);
  }
};

int Run(const std::vector<std::string>& args) {
  if (!args.empty() && args[0] == "--watch") {
    std::error_code error;
    if (args.size() < 2 || !fs::is_directory(args[1], error)) return Fail("run", "--watch needs a source folder");
    if (::access(EnginePath().c_str(), X_OK) != 0) return Fail("run", "cannot find the engine " + EnginePath());
    return WatchAndRun(args[1], std::vector<std::string>(args.begin() + 2, args.end()), SelfPath(), EnginePath());
  }
  if (args.empty()) return Fail("run", "missing DIR, FILE.lum or FILE.qel (see qeltool run --help)");
  const std::string& target = args[0];
  std::error_code error;
  if (!fs::exists(target, error)) return Fail("run", "cannot find " + target);

  TemporaryFolder temporary;
  std::string package;
  if (EndsWith(target, ".qel") && fs::is_regular_file(target, error)) {
    package = target;
  } else {
    std::string pattern = (fs::temp_directory_path(error) / "qeltool-run-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) return Fail("run", "cannot make a temporary folder");
    temporary.path = pattern;
    fs::path source = target;
    std::string name;
    bool checked = false;
    if (fs::is_directory(source, error)) {
      name = fs::weakly_canonical(source, error).filename().string();
    } else if (EndsWith(target, ".lum")) {
      // A single script is the main script of a package holding only it.
      name = source.stem().string();
      fs::path stage = temporary.path / "stage";
      fs::create_directory(stage, error);
      if (error || !fs::copy_file(source, stage / "identity.lum", error))
        return Fail("run", "cannot stage " + target);
      // A lone script has no manifest: a fresh identity for this run, made quietly,
      // and the checker's findings named by the script's own path.
      Manifest manifest;
      lang::Random random;
      random.Seed(static_cast<uint64_t>(::time(nullptr)) ^ (static_cast<uint64_t>(::getpid()) << 32));
      manifest.packageId = package::MakeUniqueId(random);
      if (!WriteManifest(stage, manifest)) return Fail("run", "cannot stage " + target);
      CheckPath(source, stderr);
      checked = true;
      source = stage;
    } else {
      return Fail("run", target + " is neither a folder, a .lum script nor a .qel package");
    }
    if (name.empty()) name = "package";
    package = (temporary.path / (name + ".qel")).string();
    // The build's report would mix with what the engine prints: standard output is
    // the engine's alone.
    std::vector<std::string> build = {SelfPath(), "build", source.string(), "-o", package};
    if (checked) build.push_back("--no-check");
    int built = RunAndWait(build, true);
    if (built != 0) return built;
  }

  std::vector<std::string> command = {EnginePath(), package};
  command.insert(command.end(), args.begin() + 1, args.end());
  if (::access(command[0].c_str(), X_OK) != 0) return Fail("run", "cannot find the engine " + command[0]);
  return RunAndWait(command);
}

// After a forwarded signal the tool ends by that signal too, once the temporary
// folder is gone, so whoever started it sees how the run ended.
int RunThenPassOnSignal(const std::vector<std::string>& args) {
  const int status = Run(args);
  if (const int signal = received) {
    ::signal(signal, SIG_DFL);
    ::raise(signal);
  }
  return status;
}

const ToolRegistration kRegistration({
    "run",
    "DIR|FILE.lum|FILE.qel [ARGS...]  or  --watch DIR [ARGS...]",
    "build to a temporary package if needed and run the engine on it (ARGS follow the package); "
    "with --watch, rebuild and restart whenever a file of DIR changes (a failed build keeps the running one)",
    RunThenPassOnSignal,
});

}  // namespace

}  // namespace qeltool
