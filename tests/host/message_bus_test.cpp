// Messages between engines over the bus: a receiving engine process fed by this
// test (which joins the bus as one more engine and can pose as several senders),
// a sending engine killed in the middle of a transfer, a receiver that hangs, and
// the bus's own defences (garbled frames, another user).
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCoreApplication>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "HostFixture.h"
#include "lang/Compiler.h"
#include "lang/Random.h"
#include "lang/Script.h"
#include "package/Package.h"
#include "platform/MessageBus.h"

namespace {

namespace fs = std::filesystem;
using platform::BusKind;
using platform::BusMessage;
using Clock = std::chrono::steady_clock;

// What the receiving engine prints for every message that reaches its script.
constexpr char kReceiverScript[] = R"lum(
event.load
  app.title("receiver")
event.end
event.extern:received
  system.message("text "extern.received()" from "extern.remotehandle())
event.end
event.extern:received:num
  system.message("numbers "extern.receivednum(0)" "extern.receivednum(1)" "extern.receivednum(2)" "extern.receivednum(3)" after "str.len(extern.received())" from "extern.remotehandle())
event.end
)lum";

// Starts a transfer to the receiver, then reports and waits to be killed.
constexpr char kSenderScript[] = R"lum(
event.load
  app.title("sender")
  doevent.send(20)
event.end
event.send
  &r = extern.get.handle("receiver")
  if(&r == 0)
    doevent.send(20)
  if.else
    extern.sendstart(&r)
    extern.send(&r, 97)
    extern.send(&r, 98)
    doevent.report(300)
  if.end
event.end
event.report
  system.message("started")
event.end
)lum";

// Titled by its first argument, it finds the engine titled by its second, tells it
// that it is ready, and once both are ready sends it 2000 numbers messages, each
// waiting for its answer.
constexpr char kCrossSenderScript[] = R"lum(
event.load
  app.title(app.getparam(1))
  &ready = 0
  &o = 0
  doevent.find(20)
event.end
event.find
  &o = extern.get.handle(app.getparam(2))
  if(&o == 0)
    doevent.find(20)
  if.else
    extern.sendnum(&o, 1)
    doevent.go()
  if.end
event.end
event.extern:received:num
  if(extern.receivednum(0) == 1)
    &ready = 1
    doevent.go()
  if.end
event.end
event.go
  if(&ready == 1 && &o != 0)
    &ready = 2
    for(&i, 0, 2000)
      extern.sendmessage(&o, 32773, 7, 0)
    for.next
    system.message("done")
  if.end
event.end
)lum";

class MessageBusTest : public ::testing::Test {
 protected:
  MessageBusTest() {
    hosttest::Application();
    folder = fs::temp_directory_path() / ("message-bus-" + std::to_string(::getpid()));
    fs::create_directories(folder / "tmp");
    fs::create_directories(folder / "runtime");
    fs::permissions(folder / "runtime", fs::perms::owner_all, fs::perm_options::replace);
    bus = std::make_unique<platform::MessageBus>((folder / "runtime" / "bus").string() + "/");
  }
  ~MessageBusTest() override {
    for (pid_t pid : started) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, nullptr, 0);
    }
    bus.reset();
    fs::remove_all(folder);
  }

  std::string Package(const std::string& name, const std::string& source) {
    fs::path stage = folder / ("stage-" + name);
    fs::create_directories(stage);
    lang::CompiledScript compiled;
    std::vector<lang::CompileDiagnostic> diagnostics;
    EXPECT_TRUE(lang::CompileSourceText(source, compiled, diagnostics));
    std::string bytes = compiled.text;
    lang::ComplementBytes(bytes);
    std::ofstream(stage / "identity.tesk", std::ios::binary) << bytes;
    package::PackageState state;
    lang::Random random;
    random.Seed(std::hash<std::string>{}(name));
    state.current.packageId = package::MakeUniqueId(random);
    std::string output = (folder / (name + ".qel")).string();
    EXPECT_EQ(package::BuildPackage(state, stage.string(), output, "", false, "FAMILY"), package::kBuildDone);
    return output;
  }

  // Starts an engine on the package offscreen, its standard output into `output`.
  pid_t Start(const std::string& package, const fs::path& output, const std::string& title = {},
              const std::string& other = {}) {
    std::string runtime = (folder / "runtime").string(), tmp = (folder / "tmp").string();
    pid_t pid = ::fork();
    if (pid == 0) {
      int fd = ::open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      ::dup2(fd, 1);
      int null = ::open("/dev/null", O_WRONLY);
      ::dup2(null, 2);
      ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
      ::setenv("TMPDIR", tmp.c_str(), 1);
      ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
      ::execl(RAZIVORIZ_PATH, RAZIVORIZ_PATH, package.c_str(), title.c_str(), other.c_str(),
              static_cast<char*>(nullptr));
      ::_exit(127);
    }
    started.push_back(pid);
    return pid;
  }

  // The handle of the engine window with this title, waiting up to 10 s for it.
  uint32_t FindWindow(const std::string& title) {
    Clock::time_point deadline = Clock::now() + std::chrono::seconds(10);
    while (Clock::now() < deadline) {
      for (const platform::BusWindow& window : bus->Windows())
        if (window.title == title) return window.handle;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return 0;
  }

  static std::string Read(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

  // Waits up to 10 s until `file` holds `lines` lines.
  static std::string WaitForLines(const fs::path& file, size_t lines) {
    Clock::time_point deadline = Clock::now() + std::chrono::seconds(10);
    std::string text;
    while (Clock::now() < deadline) {
      text = Read(file);
      if (static_cast<size_t>(std::count(text.begin(), text.end(), '\n')) >= lines) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return text;
  }

  // Waits up to 10 s for the process to end; its exit status, or -1.
  int WaitForExit(pid_t pid) {
    Clock::time_point deadline = Clock::now() + std::chrono::seconds(10);
    while (Clock::now() < deadline) {
      int status = 0;
      if (::waitpid(pid, &status, WNOHANG) == pid) {
        started.erase(std::find(started.begin(), started.end(), pid));
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return -1;
  }

  // Posts window messages to `target` and writes them out.
  void Post(uint32_t target, std::initializer_list<std::array<uint32_t, 3>> messages) {
    for (const auto& [message, wParam, lParam] : messages)
      ASSERT_TRUE(bus->Post(platform::HandleProcess(target), {BusKind::kPost, 0, target, message, wParam, lParam, {}}));
    bus->Flush(5000);
    ASSERT_EQ(bus->Pending(platform::HandleProcess(target)), 0u);
  }

  // One whole text transfer from `sender`.
  void PostText(uint32_t target, uint32_t sender, const std::string& text) {
    Post(target, {{0x8001, sender, 65000}});
    for (unsigned char c : text) Post(target, {{0x8001, sender, c}});
    Post(target, {{0x8001, sender, 66000}});
  }

  fs::path folder;
  std::unique_ptr<platform::MessageBus> bus;
  std::vector<pid_t> started;
};

constexpr uint32_t kSender1 = 1111, kSender2 = 2222, kSender3 = 3333;

// Numbers arrive as unsigned 16-bit slots; a text transfer raises its event only
// when it finishes; a sent message is handled before the sender goes on; "end
// task" ends the engine, which leaves nothing on the bus.
TEST_F(MessageBusTest, NumbersTextsSentMessagesAndEndTask) {
  fs::path output = folder / "receiver.out";
  pid_t receiver = Start(Package("receiver", kReceiverScript), output);
  uint32_t target = FindWindow("receiver");
  ASSERT_NE(target, 0u);
  ASSERT_EQ(platform::HandleProcess(target), receiver);

  Post(target, {{0x8005, 0xFFFF0000u | 4464, 5}});
  // A byte 0 leaves the text unchanged; only the low byte of a character counts.
  Post(target, {{0x8001, kSender1, 65000}, {0x8001, kSender1, 'a'}, {0x8001, kSender1, 0},
                {0x8001, kSender1, 0x100 | 'b'}, {0x8001, kSender1, 66000}});
  WaitForLines(output, 2);
  std::optional<platform::BusAnswer> answer =
      bus->Ask(receiver, {BusKind::kSend, 0, target, 0x8005, 7, 8, {}}, 5000);
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->value, 1u);
  // A message the windows do not know is answered 0 and changes nothing.
  answer = bus->Ask(receiver, {BusKind::kSend, 0, target, 0x0400, 1, 2, {}}, 5000);
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->value, 0u);

  Post(target, {{0x8004, 0, 0}});
  EXPECT_EQ(WaitForExit(receiver), 0);
  EXPECT_EQ(Read(output),
            "numbers 4464 65535 5 0 after 0 from 0\n"
            "text ab from 1111\n"
            "numbers 7 0 8 0 after 2 from 1111\n");
  for (const char* extension : {".sock", ".win", ".lock"})
    EXPECT_FALSE(fs::exists(folder / "runtime" / "bus" / (std::to_string(receiver) + extension))) << extension;
  EXPECT_TRUE(bus->LiveEngines().empty());
}

// One transfer at a time: another sender is ignored until it ends; characters
// without a start are ignored; a second start from the same sender appends 0xE8;
// a 65001-character text is cut off after 65000 without an event, and its sender
// becomes the remote handle.
TEST_F(MessageBusTest, OneTransferAtATime) {
  fs::path output = folder / "receiver.out";
  pid_t receiver = Start(Package("receiver", kReceiverScript), output);
  uint32_t target = FindWindow("receiver");
  ASSERT_NE(target, 0u);

  Post(target, {{0x8001, kSender1, 'z'},
                {0x8001, kSender1, 65000}, {0x8001, kSender2, 65000}, {0x8001, kSender1, 'a'},
                {0x8001, kSender2, 'x'},   {0x8001, kSender1, 'b'},   {0x8001, kSender2, 66000},
                {0x8001, kSender1, 66000}});
  Post(target, {{0x8001, kSender1, 65000}, {0x8001, kSender1, 'c'}, {0x8001, kSender1, 65000},
                {0x8001, kSender1, 66000}});
  PostText(target, kSender2, std::string(65001, 'x'));
  Post(target, {{0x8005, 1, 2}});
  PostText(target, kSender1, "ok");
  WaitForLines(output, 4);
  Post(target, {{0x8004, 0, 0}});
  EXPECT_EQ(WaitForExit(receiver), 0);
  EXPECT_EQ(Read(output),
            "text ab from 1111\n"
            "text c\xE8 from 1111\n"
            "numbers 1 0 2 0 after 65000 from 2222\n"
            "text ok from 1111\n");
}

// A sender killed in the middle of its transfer does not block the receiver: the
// next sender is served, and the killed engine's window and files are gone for
// everyone. A receiver that hangs makes a sent message fail after its time-out
// instead of holding the sender.
TEST_F(MessageBusTest, KilledSenderAndHungReceiver) {
  fs::path receiverOutput = folder / "receiver.out", senderOutput = folder / "sender.out";
  pid_t receiver = Start(Package("receiver", kReceiverScript), receiverOutput);
  uint32_t target = FindWindow("receiver");
  ASSERT_NE(target, 0u);
  pid_t sender = Start(Package("sender", kSenderScript), senderOutput);
  ASSERT_EQ(WaitForLines(senderOutput, 1), "started\n");
  ASSERT_NE(FindWindow("sender"), 0u);
  ::kill(sender, SIGKILL);
  WaitForExit(sender);

  PostText(target, kSender3, "later");
  WaitForLines(receiverOutput, 1);
  for (const platform::BusWindow& window : bus->Windows()) EXPECT_NE(window.title, "sender");
  EXPECT_FALSE(fs::exists(folder / "runtime" / "bus" / (std::to_string(sender) + ".lock")));

  ::kill(receiver, SIGSTOP);
  Clock::time_point before = Clock::now();
  EXPECT_FALSE(bus->Ask(receiver, {BusKind::kSend, 0, target, 0x8005, 9, 9, {}}, 300));
  EXPECT_LT(Clock::now() - before, std::chrono::seconds(3));
  ::kill(receiver, SIGCONT);
  Post(target, {{0x8004, 0, 0}});
  EXPECT_EQ(WaitForExit(receiver), 0);
  // The sent message that timed out is still handled once the receiver runs again.
  EXPECT_EQ(Read(receiverOutput), "text later from 3333\nnumbers 9 0 9 0 after 5 from 3333\n");
}

// Two engines sending to each other at the same moment each answer the other's
// messages while they wait for their own answers, instead of both waiting for the
// time-out on every message.
TEST_F(MessageBusTest, EnginesSendingToEachOtherAtOnce) {
  std::string package = Package("cross", kCrossSenderScript);
  fs::path first = folder / "first.out", second = folder / "second.out";
  Start(package, first, "first", "second");
  Start(package, second, "second", "first");
  EXPECT_EQ(WaitForLines(first, 1), "done\n");
  EXPECT_EQ(WaitForLines(second, 1), "done\n");
}

// A connection that sends something other than frames is dropped; the frames
// before it are delivered.
TEST_F(MessageBusTest, GarbledFramesEndTheConnection) {
  ASSERT_TRUE(bus->isOpen());
  std::vector<BusMessage> seen;
  bus->SetHandler([&seen](const BusMessage& message) {
    seen.push_back(message);
    return platform::BusAnswer{};
  });
  const struct {
    const char* what;
    uint32_t kind, length;
  } cases[] = {
      {"unknown kind", 9, 0},
      {"text too long", 1, 1 << 20},
  };
  for (const auto& c : cases) {
    seen.clear();
    int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::string path = bus->folder() + std::to_string(::getpid()) + ".sock";
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    std::string bytes;
    platform::EncodeFrame({BusKind::kPost, 0, 5, 0x8005, 1, 2, {}}, bytes);
    uint32_t bad[7] = {c.kind, 0, 5, 0x8005, 1, 2, c.length};
    bytes.append(reinterpret_cast<const char*>(bad), sizeof bad);
    ASSERT_EQ(::send(fd, bytes.data(), bytes.size(), 0), static_cast<ssize_t>(bytes.size()));
    char byte;
    Clock::time_point deadline = Clock::now() + std::chrono::seconds(5);
    ssize_t got = -1;
    while (Clock::now() < deadline) {
      QCoreApplication::processEvents();
      got = ::recv(fd, &byte, 1, MSG_DONTWAIT);
      if (got == 0) break;
    }
    EXPECT_EQ(got, 0) << c.what;  // closed by the bus
    QCoreApplication::processEvents();
    ASSERT_EQ(seen.size(), 2u) << c.what;  // the frame, then the notice that its sender went
    EXPECT_EQ(seen[0].message, 0x8005u);
    EXPECT_EQ(seen[1].kind, BusKind::kSenderGone);
    ::close(fd);
  }
}

// A published window list is believed only for the handles of its owner, keeps
// titles with line breaks whole, and ends at the first malformed entry.
TEST(BusWindowList, ReadsOnlyWhatItsOwnerPublished) {
  uint32_t own = platform::EngineHandle(42, 0), other = platform::EngineHandle(43, 1);
  std::vector<platform::BusWindow> windows = {{own, 7, "two\nlines"}, {other, 0, "not its own"},
                                              {own + 1, 0, ""}};
  std::string text = platform::WindowListText(windows);
  std::vector<platform::BusWindow> read = platform::ParseWindowList(text, 42);
  ASSERT_EQ(read.size(), 2u);
  EXPECT_EQ(read[0].title, "two\nlines");
  EXPECT_EQ(read[0].nativeId, 7u);
  EXPECT_EQ(read[1].handle, own + 1);
  const struct {
    const char* what;
    std::string bytes;
  } broken[] = {
      {"title longer than the file", std::to_string(own) + " 0 50\nshort\n"},
      {"no line break after the title", std::to_string(own) + " 0 3\nabcX"},
      {"a number out of range", std::to_string(own) + " 99999999999 1\na\n"},
      {"a title over the limit", std::to_string(own) + " 0 5000\n" + std::string(5000, 'a') + "\n"},
      {"letters for a number", "x 0 1\na\n"},
  };
  for (const auto& c : broken) EXPECT_TRUE(platform::ParseWindowList(c.bytes, 42).empty()) << c.what;
  // What precedes a malformed entry is kept.
  EXPECT_EQ(platform::ParseWindowList(text + "garbage", 42).size(), 2u);
}

// Another user's process can neither list the bus nor connect to an engine.
TEST_F(MessageBusTest, AnotherUserIsShutOut) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to act as another user";
  ASSERT_TRUE(bus->isOpen());
  std::string path = bus->folder() + std::to_string(::getpid()) + ".sock";
  pid_t child = ::fork();
  if (child == 0) {
    if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(2);
    if (::opendir(bus->folder().c_str()) != nullptr) ::_exit(3);
    int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    ::_exit(::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 ? 4 : 0);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  EXPECT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
