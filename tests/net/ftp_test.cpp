// The ftp command against a real FTP server on loopback: connecting, changing
// folders, uploads in every transfer mode, a restored upload, the status text, the
// events and the progress message.
#include <QElapsedTimer>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "Peers.h"
#include "host/ExternReceive.h"
#include "host/HostFixture.h"
#include "net/FtpClient.h"

namespace nettest {
namespace {

namespace fs = std::filesystem;

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

void WriteFile(const fs::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

class FtpTest : public hosttest::HostTest {
 protected:
  FtpTest() {
    root = fs::temp_directory_path() / ("ftp_test_" + std::to_string(getpid()));
    fs::remove_all(root);
    fs::create_directories(root / "home" / "sub");
    fs::create_directories(root / "local");
    // The system's Python: the FTP server library is one of its packages.
    peer = std::make_unique<Peer>("/usr/bin/python3",
                                  std::vector<std::string>{std::string(RAZ_TEST_DATA) + "/net/ftp_peer.py",
                                                           (root / "home").string(), (root / "commands.log").string()});
  }
  ~FtpTest() override {
    peer.reset();
    fs::remove_all(root);
  }
  void SetUp() override { ASSERT_TRUE(peer->ready()); }

  std::string Host() const { return "127.0.0.1:" + std::to_string(peer->port()); }
  std::string Local(const std::string& name) const { return (root / "local" / name).string(); }
  // The commands the server received since the last call.
  std::string Commands() {
    std::string all = ReadFile(root / "commands.log");
    std::string fresh = all.substr(std::min(seen, all.size()));
    seen = all.size();
    return fresh;
  }

  // Lets the loop run with its idle passes until the queued events ran.
  std::string Events() {
    std::string notes;
    for (int pass = 0; pass < 20; ++pass) {
      QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
      idle.MyIdleHandler();
      std::string more = Notes();
      if (!more.empty()) notes += (notes.empty() ? "" : ",") + more;
    }
    return notes;
  }

  const std::vector<std::string> handlers = {
      "event.ftp:connect", "note.connect", "event.end",
      "event.ftp:success", "note.success", "event.end",
      "event.ftp:failure", "note.failure", "event.end",
  };

  void Connect() {
    Run({"ftp.connect(\"" + Host() + "\", \"tester\", \"secret\")"}, handlers);
    ASSERT_EQ(Events(), "connect");
  }

  fs::path root;
  std::unique_ptr<Peer> peer;
  size_t seen = 0;
};

TEST_F(FtpTest, ConnectAndChangeFolders) {
  Connect();
  EXPECT_NE(Commands().find("USER tester\nPASS\n"), std::string::npos);
  Run({"ftp.changedir(\"sub\")", "note.status(ftp.status())"}, handlers);
  EXPECT_EQ(Events(), "status=ChangeDir,success");
  Run({"ftp.changedir(\"missing\")", "note.status(ftp.status())"}, handlers);
  EXPECT_EQ(Events(), "status=ChangeDir,failure");
  // The folder stays where the last change that worked put it.
  WriteFile(Local("f.txt"), "in sub");
  Run({"ftp.upload(\"" + Local("f.txt") + "\", \"f.txt\", \"image\")"}, handlers);
  EXPECT_EQ(Events(), "success,success");  // Allocate, then Upload
  EXPECT_EQ(ReadFile(root / "home" / "sub" / "f.txt"), "in sub");
  // A wrong password: no "ftp:connect".
  Run({"ftp.connect(\"" + Host() + "\", \"tester\", \"wrong\")"}, handlers);
  EXPECT_EQ(Events(), "");
}

// inet's "connect" with "ftp" logs in within its time-out.
TEST_F(FtpTest, InetConnectLogsIn) {
  EXPECT_EQ(Eval("inet.open()"), "1");
  EXPECT_EQ(Eval("inet.connect.ftp(\"" + Host() + "\", , \"tester\", \"secret\", 3000)"), "1");
  EXPECT_NE(Commands().find("USER tester\nPASS\n"), std::string::npos);
  EXPECT_EQ(Eval("inet.connect.ftp(\"" + Host() + "\", , \"tester\", \"wrong\", 3000)"), "0");
  // An FTP connection carries no HTTP requests.
  EXPECT_EQ(Eval("inet.connect.ftp(\"" + Host() + "\", , \"tester\", \"secret\")"), "1");
  EXPECT_EQ(Eval("inet.request(\"GET\", \"/\")"), "0");
}

TEST_F(FtpTest, UploadsInEveryMode) {
  Connect();
  // Lines end as on this system; ASCII sends them as CR LF, the server stores its own.
  const std::string text = "line one\nline two\n";
  WriteFile(Local("text.txt"), text);
  struct Case {
    const char* mode;  // p3 of the upload
    const char* type;  // the TYPE in force when the server stores the file
    size_t sent;       // bytes on the wire
  } cases[] = {
      {"ascii", "TYPE A", 20},
      {"image", "TYPE I", 18},
      {"strange", "TYPE I", 18},  // an unknown mode keeps the last one (image)
      {"", "TYPE A", 20},         // empty is ASCII
      {"byte", "TYPE L 8", 18},
  };
  for (const Case& c : cases) {
    std::string remote = std::string("up_") + (c.mode[0] ? c.mode : "empty") + ".txt";
    Run({"ftp.upload(\"" + Local("text.txt") + "\", \"" + remote + "\", \"" + c.mode + "\")",
         "note.sent(ftp.bytessent())"},
        handlers);
    EXPECT_EQ(Events(), "sent=" + std::to_string(c.sent) + ",success,success") << c.mode;
    EXPECT_EQ(ReadFile(root / "home" / remote), text) << c.mode;
    std::string commands = ReadFile(root / "commands.log");
    size_t store = commands.find("STOR " + remote + "\n");
    size_t allocate = commands.rfind("ALLO ", store);
    ASSERT_NE(store, std::string::npos) << c.mode;
    EXPECT_EQ(commands.substr(allocate, 7), "ALLO " + std::to_string(text.size() + 1)) << c.mode;
    EXPECT_EQ(commands.substr(commands.rfind("TYPE ", store), strlen(c.type) + 1), std::string(c.type) + "\n")
        << c.mode;
  }
  Run({"note.status(ftp.status())"});
  EXPECT_EQ(Notes(), "status=Upload");
}

TEST_F(FtpTest, FailedUploadReportsUpload) {
  Connect();
  Run({"ftp.upload(\"" + Local("missing.bin") + "\", \"x.bin\", \"image\")", "note.status(ftp.status())"}, handlers);
  EXPECT_EQ(Events(), "status=Upload,success,failure");  // Allocate worked, Upload failed
  EXPECT_FALSE(fs::exists(root / "home" / "x.bin"));
}

TEST_F(FtpTest, RestoredUploadContinuesAtThePosition) {
  Connect();
  WriteFile(Local("whole.bin"), std::string("HELLO\0world", 11));
  WriteFile(root / "home" / "part.bin", "HELLO");
  const std::string restore = "ftp.uploadrestore(\"" + Local("whole.bin") + "\", \"part.bin\", 5)";
  // In ASCII mode (the first mode) the server refuses to restart.
  Run({restore, "note.status(ftp.status())"}, handlers);
  EXPECT_EQ(Events(), "status=UploadRestore,failure");
  EXPECT_EQ(ReadFile(root / "home" / "part.bin"), "HELLO");
  // In image mode the rest of the file goes behind what the server has.
  WriteFile(Local("other.bin"), "other");
  Run({"ftp.upload(\"" + Local("other.bin") + "\", \"other.bin\", \"image\")"}, handlers);
  Events();
  Commands();
  Run({restore, "note.sent(ftp.bytessent())", "note.status(ftp.status())"}, handlers);
  EXPECT_EQ(Events(), "sent=6,status=UploadRestore,success");
  EXPECT_EQ(ReadFile(root / "home" / "part.bin"), std::string("HELLO\0world", 11));
  std::string commands = Commands();
  EXPECT_LT(commands.find("REST 5\n"), commands.find("STOR part.bin\n")) << commands;
}

TEST_F(FtpTest, ProgressMessagesReachTheWindow) {
  Connect();
  MakeWindow(0, 10, 10, 50, 50);
  const uint32_t handle = host::WindowHandle(0);
  const size_t size = 70000;  // more than 16 bits
  WriteFile(Local("big.bin"), std::string(size, 'x'));
  const std::vector<std::string> numbers = {"event.extern:received:num", "note.num", "event.end"};
  std::vector<std::string> all = handlers;
  all.insert(all.end(), numbers.begin(), numbers.end());
  // The window's message handling takes the progress message as four 16-bit numbers.
  Run({"ftp.upload(\"" + Local("big.bin") + "\", \"big.bin\", \"image\", " + std::to_string(handle) + ")"}, all);
  std::string events = Events();
  EXPECT_NE(events.find("num"), std::string::npos) << events;
  const std::array<uint16_t, 4> last = {1200, 0, size & 0xFFFF, size & 0xFFFF};  // 4464 sent of 4464
  EXPECT_EQ(host::Extern(engine).numbers, last);
  // Without a window nothing is posted.
  host::Extern(engine).numbers = {};
  Run({"ftp.upload(\"" + Local("big.bin") + "\", \"big2.bin\", \"image\")"}, all);
  EXPECT_EQ(Events(), "success,success");
  EXPECT_EQ(host::Extern(engine).numbers, (std::array<uint16_t, 4>{}));
  EXPECT_EQ(net::FtpProgressLParam(0x12345, 0x6789A), 0x2345789Au);
}

}  // namespace
}  // namespace nettest
