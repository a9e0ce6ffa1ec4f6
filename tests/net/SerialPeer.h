// Fixtures of the serial tests: a pair of pseudo-terminals joined by socat (the
// engine opens one end, the test talks on the other), and an engine with the
// rs232 and robot commands that runs one statement at a time.
#pragma once
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "lang/Compiler.h"
#include "lang/Engine.h"
#include "lang/Interpreter.h"
#include "net/SerialCommands.h"

extern char** environ;

namespace nettest {

// A scratch folder under /tmp, removed with its contents.
class ScratchFolder {
 public:
  ScratchFolder() {
    char name[] = "/tmp/raz-serial-test-XXXXXX";
    path_ = ::mkdtemp(name) ? std::string(name) : std::string();
  }
  ~ScratchFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;
  std::string Path(const std::string& name) const { return path_ + "/" + name; }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

// Two pseudo-terminals joined by socat: bytes written to one come out of the other.
// ours() is the end the engine opens, the test reads and writes peer().
class SocatPair {
 public:
  SocatPair() {
    std::string a = "pty,raw,echo=0,link=" + folder_.Path("ours");
    std::string b = "pty,raw,echo=0,link=" + folder_.Path("peer");
    char* argv[] = {const_cast<char*>("socat"), a.data(), b.data(), nullptr};
    if (posix_spawnp(&pid_, "socat", nullptr, nullptr, argv, environ) != 0) pid_ = -1;
    for (int i = 0; i < 500 && pid_ > 0 && !(Exists(ours()) && Exists(peer())); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    peerFd_ = ::open(peer().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  }
  ~SocatPair() {
    if (peerFd_ >= 0) ::close(peerFd_);
    Stop();
  }
  SocatPair(const SocatPair&) = delete;
  SocatPair& operator=(const SocatPair&) = delete;

  bool ready() const { return pid_ > 0 && peerFd_ >= 0; }
  std::string ours() const { return folder_.Path("ours"); }
  std::string peer() const { return folder_.Path("peer"); }
  // The device the engine's end links to (/dev/pts/N).
  std::string oursDevice() const {
    std::error_code ignored;
    return std::filesystem::read_symlink(ours(), ignored).string();
  }

  // Ends socat: both pseudo-terminals go away, as an unplugged device does.
  void Stop() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    int status = 0;
    ::waitpid(pid_, &status, 0);
    pid_ = -1;
  }
  pid_t pid() const { return pid_; }

  void Write(const std::vector<uint8_t>& bytes) const {
    size_t done = 0;
    while (done < bytes.size()) {
      ssize_t n = ::write(peerFd_, bytes.data() + done, bytes.size() - done);
      if (n > 0) done += static_cast<size_t>(n);
      else Poll(POLLOUT, 1000);
    }
  }
  // Every byte that arrives until none has come for `quietMs`.
  std::vector<uint8_t> Read(int quietMs = 200) const {
    std::vector<uint8_t> bytes;
    while (Poll(POLLIN, quietMs)) {
      uint8_t chunk[256];
      ssize_t n = ::read(peerFd_, chunk, sizeof chunk);
      if (n <= 0) break;
      bytes.insert(bytes.end(), chunk, chunk + n);
    }
    return bytes;
  }

 private:
  static bool Exists(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0;
  }
  bool Poll(short events, int ms) const {
    pollfd p{peerFd_, events, 0};
    return ::poll(&p, 1, ms) > 0 && (p.revents & events);
  }

  ScratchFolder folder_;
  pid_t pid_ = -1;
  int peerFd_ = -1;
};

// Records what an engine tells its host: script errors and notes.
class RecordingHost : public lang::Host {
 public:
  void ScriptErrorReported(lang::Engine&, const lang::ScriptErrorInfo& info) override {
    errors.push_back(info.message);
  }
  void ScriptNoteReported(lang::Engine&, const lang::ScriptErrorInfo& info) override {
    notes.push_back(info.message + ": " + info.detail);
  }
  std::vector<std::string> errors;
  std::vector<std::string> notes;
};

// An engine with the serial commands; Run evaluates one statement in a handler.
struct SerialEngine {
  RecordingHost host;
  lang::Engine engine{&host};

  SerialEngine() {
    lang::OpenLanguage(engine);
    net::OpenRs232(engine);
    net::OpenRobot(engine);
  }

  // Runs source lines as the body of a handler; false when they do not compile.
  bool Script(const std::string& body) {
    std::string source = "event.go\n" + body + "\nevent.end\n";
    lang::CompiledScript compiled;
    std::vector<lang::CompileDiagnostic> diagnostics;
    if (!lang::CompileSourceText(source, compiled, diagnostics) || !engine.script.Load(compiled.text)) return false;
    lang::FireEvent(engine, "go", true, 0, false);
    return true;
  }
  // The statement's result as an assignment stores it (empty when it yields nothing).
  std::string Run(const std::string& statement) {
    if (!Script("&r = " + statement)) return "<does not compile>";
    int v = engine.variables.Find("r");
    return v < 0 ? "<no result>" : engine.variables.at(v).elements[0];
  }
};

// The text of a script string holding `text` (a path, a setting word).
inline std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

}  // namespace nettest
