// The rs232 command on a real pseudo-terminal: port names, line settings seen from
// outside the process, bytes both ways, time-outs, a peer that goes away, ports
// in use or out of reach, and names that must never be opened.
#include <gtest/gtest.h>
#include <grp.h>
#include <sys/file.h>
#include <termios.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <thread>

#include "SerialPeer.h"
#include "platform/SerialDevice.h"

namespace nettest {
namespace {

using platform::SerialStatus;

// The output of a command line.
std::string Output(const std::string& command) {
  std::string text;
  if (FILE* pipe = ::popen(command.c_str(), "r")) {
    char chunk[512];
    while (size_t n = std::fread(chunk, 1, sizeof chunk, pipe)) text.append(chunk, n);
    ::pclose(pipe);
  }
  return text;
}

// The settings of a device as another process reads them, one flag a word.
std::string SttyFlags(const std::string& device) {
  return " " + Output("stty -F " + device + " -a 2>&1 | tr ';\\n' '  '") + " ";
}

class SerialPortTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(pair.ready()) << "socat did not make its pseudo-terminals"; }
  std::string Open(const std::string& args = "") {
    return serial.Run("rs232.open(" + Quoted(pair.ours()) + (args.empty() ? "" : ", " + args) + ")");
  }
  SocatPair pair;
  SerialEngine serial;
};

TEST(SerialPortNames, Resolve) {
  SocatPair pair;
  ASSERT_TRUE(pair.ready());
  ScratchFolder dev;
  // Serial devices named as on a machine with USB adapters, out of order on purpose.
  for (const char* name : {"ttyUSB10", "ttyACM0", "ttyUSB2", "ttyUSB1"})
    std::filesystem::create_symlink(pair.oursDevice(), dev.Path(name));
  std::ofstream(dev.Path("ttyUSB3")) << "a file, not a device";
  std::filesystem::create_symlink(pair.oursDevice(), dev.Path("ttyUSBx"));  // not a numbered device

  struct Case {
    const char* name;
    SerialStatus status;
    const char* path;  // under the device folder; "/..." as given
  };
  const Case cases[] = {
      {"COM1", SerialStatus::kOk, "ttyUSB1"},      // ttyS*, then ttyUSB*, then ttyACM*, each by number
      {"com2", SerialStatus::kOk, "ttyUSB2"},      // the compiler lowercases unquoted names
      {"COM3", SerialStatus::kOk, "ttyUSB10"},
      {"Com4", SerialStatus::kOk, "ttyACM0"},
      {"COM5", SerialStatus::kNoDevice, ""},       // four devices; the file and ttyUSBx do not count
      {"COM0", SerialStatus::kNoDevice, ""},
      {"ttyUSB3", SerialStatus::kOk, "ttyUSB3"},   // other names: in the folder (Open refuses the file)
      {"serial\\by-id\\x", SerialStatus::kOk, "serial/by-id/x"},
      {"/dev/ttyS0", SerialStatus::kOk, "/dev/ttyS0"},
      {"", SerialStatus::kNoDevice, ""},
      {"../etc/passwd", SerialStatus::kRefused, ""},
      {"/dev/../etc/passwd", SerialStatus::kRefused, ""},
      {"..\\ttyUSB1", SerialStatus::kRefused, ""},
      {"ttyUSB1/..", SerialStatus::kRefused, ""},
  };
  for (const Case& c : cases) {
    platform::SerialPath where = platform::ResolveSerialPort(c.name, dev.path());
    EXPECT_EQ(where.status, c.status) << c.name;
    if (c.status != SerialStatus::kOk) continue;
    std::string expected = c.path[0] == '/' ? c.path : dev.Path(c.path);
    EXPECT_EQ(where.path, expected) << c.name;
  }
}

// "COMn" through the command, in the folder RAZIVORIZ_SERIAL_DIR names.
TEST_F(SerialPortTest, ComNameOpensTheNthDevice) {
  ScratchFolder dev;
  std::filesystem::create_symlink(pair.oursDevice(), dev.Path("ttyACM7"));
  ::setenv("RAZIVORIZ_SERIAL_DIR", dev.path().c_str(), 1);
  EXPECT_EQ(serial.Run("rs232.open(com1)"), "1");
  EXPECT_EQ(serial.Run("rs232.open(com2)"), "-1");
  EXPECT_EQ(serial.Run("rs232.open(\"ttyACM7\")"), "1");  // other names as written: quoted
  ::unsetenv("RAZIVORIZ_SERIAL_DIR");
  EXPECT_EQ(serial.Run("rs232.send(65)"), "1");
  EXPECT_EQ(pair.Read(), std::vector<uint8_t>{65});
}

// What another process sees after "open": speed, byte size, parity, its check,
// stop bits, error marking, and a raw line without flow control or echo.
TEST_F(SerialPortTest, SettingsSeenFromOutside) {
  struct Case {
    const char* args;
    std::vector<const char*> flags;
  };
  // A pseudo-terminal keeps 8 bits without parity whatever it is told (the kernel
  // has no line to apply them to): SerialTermiosFlags checks those two.
  const Case cases[] = {
      {"", {"speed 9600 baud", "-parodd", "-cmspar", "-cstopb", "-inpck", "parmrk", "min = 1", "time = 0"}},
      {"19200, 7, \"EVENPARITY\", \"TWOSTOPBITS\"", {"speed 19200 baud", "-parodd", "-cmspar", "cstopb", "-inpck"}},
      {"2400, 8, \"ODDPARITY\"", {"speed 2400 baud", "parodd", "-cmspar", "inpck", "-cstopb"}},
      {"9600, 8, markparity", {"parodd", "cmspar", "inpck"}},  // setting words in any letter case
      {"9600, 8, \"SPACEPARITY\"", {"-parodd", "cmspar", "-inpck"}},
      {"9600, 8, \"\", \"TWOSTOPBITS\"", {"-parodd", "-cmspar", "cstopb"}},  // two stop bits, no parity
      {"9600, 5, \"\", \"ONE5STOPBITS\"", {"cstopb"}},  // the UART's one and a half
      {"9600, 8, \"NOPARITY\", \"ONESTOPBIT\", 0", {"-cstopb", "-parmrk", "-ignpar"}},  // errors not marked
      {"115200", {"speed 115200 baud", "-crtscts", "-ixon", "-ixoff", "-icanon", "-echo", "-opost", "-icrnl", "clocal"}},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(Open(c.args), "1") << c.args;
    std::string flags = SttyFlags(pair.ours());
    if (flags.find("Device or resource busy") != std::string::npos)
      GTEST_SKIP() << "the port is this process's alone (TIOCEXCL); only the superuser can look from outside";
    for (const char* flag : c.flags)
      EXPECT_NE(flags.find(std::string(" ") + flag + " "), std::string::npos) << c.args << ": " << flag << " in" << flags;
  }
}

// Byte size and parity in the control flags (what a pseudo-terminal cannot show).
TEST(SerialTermiosFlags, SizeAndParity) {
  struct Case {
    int byteSize;
    platform::SerialParity parity;
    tcflag_t flags;  // CSIZE | PARENB | PARODD | CMSPAR
  };
  const Case cases[] = {
      {8, platform::SerialParity::kNone, CS8},
      {7, platform::SerialParity::kEven, CS7 | PARENB},
      {7, platform::SerialParity::kOdd, CS7 | PARENB | PARODD},
      {6, platform::SerialParity::kMark, CS6 | PARENB | PARODD | CMSPAR},
      {5, platform::SerialParity::kSpace, CS5 | PARENB | CMSPAR},
  };
  for (const Case& c : cases) {
    termios t{};
    t.c_cflag = CS8 | PARENB | PARODD | CMSPAR | CRTSCTS;  // whatever the device had
    platform::SerialSettings s;
    s.byteSize = c.byteSize;
    s.parity = c.parity;
    std::string why;
    ASSERT_TRUE(platform::SerialTermios(s, t, why)) << why;
    EXPECT_EQ(t.c_cflag & (CSIZE | PARENB | PARODD | CMSPAR | CRTSCTS), c.flags) << c.byteSize;
  }
}

// Settings the device cannot take: "-2", and the port stays open as it was.
TEST_F(SerialPortTest, RefusedSettingsKeepThePortOpen) {
  ASSERT_EQ(Open("4800"), "1");
  const char* refused[] = {
      "12345",                            // no such baud rate
      "9600, 9",                          // byte size
      "9600, 4",
      "9600, 8, \"\", \"ONE5STOPBITS\"",  // one and a half stop bits need 5-bit bytes
      "9600, 5, \"\", \"TWOSTOPBITS\"",   // and two stop bits longer ones
  };
  for (const char* args : refused) {
    EXPECT_EQ(Open(args), "-2") << args;
    ASSERT_FALSE(serial.host.notes.empty());
    EXPECT_NE(serial.host.notes.back().find("Cannot open the serial port"), std::string::npos);
  }
  EXPECT_NE(SttyFlags(pair.ours()).find(" speed 4800 baud"), std::string::npos);
  EXPECT_EQ(serial.Run("rs232.send(7)"), "1");
  EXPECT_EQ(pair.Read(), std::vector<uint8_t>{7});
}

TEST_F(SerialPortTest, BytesBothWays) {
  for (const char* abortOnError : {"1", "0"}) {  // with marked errors, a 0xFF data byte arrives doubled
    ASSERT_EQ(Open("9600, 8, \"\", \"\", " + std::string(abortOnError)), "1");
    for (const char* value : {"0", "65", "255", "300", "-1", "2*100"})
      EXPECT_EQ(serial.Run("rs232.send(" + std::string(value) + ")"), "1");
    EXPECT_EQ(pair.Read(), (std::vector<uint8_t>{0, 65, 255, 44, 255, 200}));  // low 8 bits

    pair.Write({0, 0x41, 0xFF, 0xFF, 0x80, 0x0A, 0x0D});
    for (const char* expected : {"0", "65", "255", "255", "128", "10", "13"})
      EXPECT_EQ(serial.Run("rs232.get()"), expected) << "abort on error " << abortOnError;
  }
}

TEST_F(SerialPortTest, ReadTimeOut) {
  ASSERT_EQ(Open("9600, 8, \"\", \"\", 1, 1, 100"), "1");  // 100 ms: a byte may take 200
  auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(serial.Run("rs232.get()"), "-2");
  auto waited = std::chrono::steady_clock::now() - start;
  EXPECT_GE(waited, std::chrono::milliseconds(190));
  EXPECT_LT(waited, std::chrono::seconds(5));

  // A byte that comes during the wait ends it.
  ASSERT_EQ(Open("9600, 8, \"\", \"\", 1, 1, 5000"), "1");
  std::thread late([this] {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    pair.Write({42});
  });
  start = std::chrono::steady_clock::now();
  EXPECT_EQ(serial.Run("rs232.get()"), "42");
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
  late.join();
}

// The other end goes away while "get" waits without a time limit (time-outs 0):
// the wait ends with "-1", and so does everything after it, as with a device
// unplugged while open.
TEST_F(SerialPortTest, PeerGoneMidRead) {
  ASSERT_EQ(Open("9600, 8, \"\", \"\", 1, 1, 0"), "1");
  std::thread unplug([this] {
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    pair.Stop();
  });
  EXPECT_EQ(serial.Run("rs232.get()"), "-1");
  unplug.join();
  EXPECT_EQ(serial.Run("rs232.send(1)"), "-1");
  EXPECT_EQ(serial.Run("rs232.get()"), "-1");
  EXPECT_EQ(serial.Run("robot.aimotor.powerdown()"), "");
  EXPECT_EQ(serial.Run("rs232.close()"), "");
  EXPECT_EQ(Open(), "-1");  // the device is gone
}

TEST_F(SerialPortTest, WithoutAnOpenPort) {
  EXPECT_EQ(serial.Run("rs232.send(1)"), "-1");
  EXPECT_EQ(serial.Run("rs232.get()"), "-1");
  ASSERT_EQ(Open(), "1");
  EXPECT_EQ(serial.Run("rs232.close()"), "");
  EXPECT_EQ(serial.Run("rs232.send(1)"), "-1");
  EXPECT_EQ(serial.Run("rs232.close()"), "");
  EXPECT_TRUE(pair.Read().empty());
}

TEST_F(SerialPortTest, Checksum) {
  struct Case {
    const char* args;
    const char* expected;
  };
  const Case cases[] = {{"200, 3", "75"}, {"0, 0", "0"}, {"255, 0", "127"}, {"-1, 0", "127"}, {"x, 5", "5"}};
  for (const Case& c : cases) EXPECT_EQ(serial.Run("rs232.checksum(" + std::string(c.args) + ")"), c.expected) << c.args;
}

// Names that lead nowhere or to something that is not a serial device: no byte is
// ever written there, and the author is told why.
TEST_F(SerialPortTest, NamesThatAreNoSerialPort) {
  ScratchFolder scratch;
  std::string file = scratch.Path("file");
  std::ofstream(file) << "keep";
  struct Case {
    std::string name;
    const char* result;
    const char* why;
  };
  const Case cases[] = {
      {scratch.Path("missing"), "-1", "No such file"},
      {file, "-2", "is not a serial device"},
      {scratch.path(), "-2", "is not a serial device"},  // a folder
      {"/dev/null", "-2", "is not a serial device"},     // a device of another kind
      {"../" + file, "-2", "refused"},
      {scratch.path() + "/../" + file.substr(5), "-2", "refused"},
      {"nosuchport", "-1", "No such file"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(serial.Run("rs232.open(" + Quoted(c.name) + ")"), c.result) << c.name;
    ASSERT_FALSE(serial.host.notes.empty());
    EXPECT_NE(serial.host.notes.back().find(c.why), std::string::npos) << serial.host.notes.back();
    EXPECT_EQ(serial.Run("rs232.send(65)"), "-1");
  }
  std::ifstream in(file);
  std::string kept((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(kept, "keep");
}

// A port another process (or engine) holds is reported, never shared; "open" of
// the port this engine already holds opens it again.
TEST_F(SerialPortTest, PortInUse) {
  ASSERT_EQ(Open(), "1");
  ASSERT_EQ(Open(), "1");
  SerialEngine other;
  EXPECT_EQ(other.Run("rs232.open(" + Quoted(pair.ours()) + ")"), "-2");
  ASSERT_FALSE(other.host.notes.empty());
  EXPECT_NE(other.host.notes.back().find("in use by another process"), std::string::npos);
  serial.Run("rs232.close()");
  EXPECT_EQ(other.Run("rs232.open(" + Quoted(pair.ours()) + ")"), "1");
  other.Run("rs232.close()");

  // A lock file of the /var/lock convention counts while its process lives.
  std::string device = pair.oursDevice().substr(5);  // pts/N
  std::replace(device.begin(), device.end(), '/', '_');
  const std::string lock = "/var/lock/LCK.." + device;
  if (!std::ofstream(lock)) GTEST_SKIP() << "cannot write " << lock;
  struct RemoveLock {
    std::string path;
    ~RemoveLock() { std::remove(path.c_str()); }
  } removeLock{lock};
  const int32_t live = pair.pid();
  struct Case {
    std::string content;
    const char* result;
  };
  const Case cases[] = {
      {"      " + std::to_string(live) + "\n", "-2"},                           // text, padded to 10
      {std::to_string(live) + "\n", "-2"},                                      // text, as short as it gets
      {std::string(reinterpret_cast<const char*>(&live), sizeof live), "-2"},  // the old binary form
      {"  99999999\n", "1"},                                                    // no such process: stale
      {"garbage", "1"},
  };
  for (const Case& c : cases) {
    std::ofstream(lock, std::ios::binary | std::ios::trunc) << c.content;
    EXPECT_EQ(Open(), c.result) << c.content;
    if (std::string(c.result) == "-2") {
      EXPECT_NE(serial.host.notes.back().find("lock file"), std::string::npos);
    }
  }
}

// A user without access to the device gets "-2" and a line saying why.
TEST_F(SerialPortTest, NoAccess) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs the superuser to become another user";
  const std::string device = pair.oursDevice();  // the scratch folder is closed to other users
  int pipeFds[2];
  ASSERT_EQ(::pipe(pipeFds), 0);
  pid_t child = ::fork();
  if (child == 0) {
    ::close(pipeFds[0]);
    if (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(2);
    SerialEngine nobody;
    std::string report = nobody.Run("rs232.open(" + Quoted(device) + ")");
    if (!nobody.host.notes.empty()) report += "|" + nobody.host.notes.back();
    if (::write(pipeFds[1], report.data(), report.size()) < 0) ::_exit(3);
    ::_exit(0);
  }
  ::close(pipeFds[1]);
  std::string report;
  char chunk[512];
  while (ssize_t n = ::read(pipeFds[0], chunk, sizeof chunk)) {
    if (n < 0) break;
    report.append(chunk, static_cast<size_t>(n));
  }
  ::close(pipeFds[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_EQ(report.substr(0, 3), "-2|");
  EXPECT_NE(report.find("no permission to open " + device), std::string::npos) << report;
  EXPECT_NE(report.find("add the user to that group"), std::string::npos) << report;
}

}  // namespace
}  // namespace nettest
