// Serial devices on termios (see SerialDevice.h for names and time-outs).
#include "platform/SerialDevice.h"

#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <limits>
#include <optional>
#include <vector>

namespace platform {

namespace {

int64_t NowMs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// The sysfs folder of a character device, by its numbers.
std::string SysfsFolder(dev_t device) {
  return "/sys/dev/char/" + std::to_string(major(device)) + ":" + std::to_string(minor(device));
}

// The class sysfs files the device under ("tty", "mem", "misc", ...), or empty when
// sysfs does not know it (pseudo-terminals are not listed there).
std::string DeviceClass(dev_t device) {
  char target[4096];
  ssize_t n = readlink((SysfsFolder(device) + "/subsystem").c_str(), target, sizeof target - 1);
  if (n <= 0) return {};
  std::string_view link(target, static_cast<size_t>(n));
  size_t slash = link.rfind('/');
  return std::string(slash == std::string_view::npos ? link : link.substr(slash + 1));
}

// A ttyS node whose port has no UART behind it (sysfs reports type 0).
bool PortWithoutUart(dev_t device) {
  std::ifstream in(SysfsFolder(device) + "/type");
  int type = -1;
  return in >> type && type == 0;
}

// The serial devices of a folder in "COMn" order: ttyS*, ttyUSB*, ttyACM*, each by number.
std::vector<std::string> SerialDevices(const std::string& folder) {
  static constexpr std::string_view kFamilies[] = {"ttyS", "ttyUSB", "ttyACM"};
  struct Entry {
    size_t family;
    unsigned long number;
    std::string name;
  };
  std::vector<Entry> entries;
  if (DIR* dir = opendir(folder.c_str())) {
    while (dirent* d = readdir(dir)) {
      std::string_view name = d->d_name;
      for (size_t f = 0; f < std::size(kFamilies); ++f) {
        if (name.substr(0, kFamilies[f].size()) != kFamilies[f]) continue;
        std::string_view digits = name.substr(kFamilies[f].size());
        if (digits.empty() || digits.size() > 6 ||
            digits.find_first_not_of("0123456789") != std::string_view::npos)
          continue;
        std::string path = folder + "/" + std::string(name);
        struct stat st {};
        if (stat(path.c_str(), &st) != 0 || !S_ISCHR(st.st_mode)) continue;
        if (f == 0 && PortWithoutUart(st.st_rdev)) continue;
        entries.push_back({f, std::strtoul(std::string(digits).c_str(), nullptr, 10), std::move(path)});
      }
    }
    closedir(dir);
  }
  std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
    return a.family != b.family ? a.family < b.family : a.number < b.number;
  });
  std::vector<std::string> paths;
  for (Entry& e : entries) paths.push_back(std::move(e.name));
  return paths;
}

// n of "COMn" (n from 1), or nothing when the name is not of that form.
std::optional<unsigned long> ComNumber(std::string_view name) {
  if (name.size() < 4 || name.size() > 10) return std::nullopt;
  if (Lower(name[0]) != 'c' || Lower(name[1]) != 'o' || Lower(name[2]) != 'm') return std::nullopt;
  std::string_view digits = name.substr(3);
  if (digits.find_first_not_of("0123456789") != std::string_view::npos) return std::nullopt;
  return std::strtoul(std::string(digits).c_str(), nullptr, 10);
}

bool HasDotDotPart(std::string_view path) {
  size_t start = 0;
  while (start <= path.size()) {
    size_t slash = path.find('/', start);
    if (slash == std::string_view::npos) slash = path.size();
    if (path.substr(start, slash - start) == "..") return true;
    start = slash + 1;
  }
  return false;
}

// Why this user may not open the device: names the group that owns it.
std::string NoAccessReason(const std::string& path, const struct stat& st) {
  std::string why = "no permission to open " + path;
  if (group* g = getgrgid(st.st_gid)) {
    why += " (it belongs to the group '" + std::string(g->gr_name) + "'; add the user to that group";
    why += " and log in again)";
  }
  return why;
}

// The process holding a lock file of the /var/lock/LCK..name convention on the
// device, or 0 when there is none or its process is gone. The file holds the
// process number as text or, in the old form, as a binary int.
pid_t LockFileOwner(const std::string& devicePath) {
  char real[PATH_MAX];
  if (!realpath(devicePath.c_str(), real)) return 0;
  std::string_view name = real;
  if (name.substr(0, 5) == "/dev/") name.remove_prefix(5);
  std::string base(name);
  std::replace(base.begin(), base.end(), '/', '_');
  std::ifstream in("/var/lock/LCK.." + base, std::ios::binary);
  if (!in) return 0;
  char bytes[32] = {};
  in.read(bytes, sizeof bytes - 1);
  std::streamsize n = in.gcount();
  char* end = nullptr;
  long pid = std::strtol(bytes, &end, 10);
  if (end == bytes && n == static_cast<std::streamsize>(sizeof(int32_t))) {
    int32_t binary = 0;
    std::memcpy(&binary, bytes, sizeof binary);
    pid = binary;
  }
  if (pid <= 0 || pid > std::numeric_limits<pid_t>::max() || pid == getpid()) return 0;
  if (kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH) return 0;
  return static_cast<pid_t>(pid);
}

struct BaudRow {
  int32_t rate;
  speed_t speed;
};

constexpr BaudRow kBaudRates[] = {
    {50, B50},         {75, B75},           {110, B110},         {134, B134},         {150, B150},
    {200, B200},       {300, B300},         {600, B600},         {1200, B1200},       {1800, B1800},
    {2400, B2400},     {4800, B4800},       {9600, B9600},       {19200, B19200},     {38400, B38400},
    {57600, B57600},   {115200, B115200},   {230400, B230400},   {460800, B460800},   {500000, B500000},
    {576000, B576000}, {921600, B921600},   {1000000, B1000000}, {1152000, B1152000}, {1500000, B1500000},
    {2000000, B2000000}, {2500000, B2500000}, {3000000, B3000000}, {3500000, B3500000}, {4000000, B4000000},
};

constexpr tcflag_t kSizeFlags[] = {CS5, CS6, CS7, CS8};

// The control flags each parity sets (PARENB, PARODD, CMSPAR).
constexpr tcflag_t kParityFlags[] = {
    0,                         // none
    PARENB | PARODD,           // odd
    PARENB,                    // even
    PARENB | CMSPAR | PARODD,  // mark: the parity bit always 1
    PARENB | CMSPAR,           // space: the parity bit always 0
};

// Pseudo-terminal ends by their device numbers: Unix98 slaves (136 to 143) and
// the old BSD ones (3).
bool IsPseudoTerminal(dev_t device) {
  unsigned int m = major(device);
  return (m >= 136 && m <= 143) || m == 3;
}

// The control flags Configure sets and then reads back to see they were taken.
constexpr tcflag_t kCheckedFlags = CSIZE | PARENB | PARODD | CMSPAR | CSTOPB;

}  // namespace

std::string SerialDeviceFolder() {
  const char* dir = std::getenv("RAZIVORIZ_SERIAL_DIR");
  return dir && *dir ? std::string(dir) : std::string("/dev");
}

SerialPath ResolveSerialPort(std::string_view name, const std::string& deviceFolder) {
  SerialPath result;
  std::string given(name);
  std::replace(given.begin(), given.end(), '\\', '/');
  if (given.empty()) return {SerialStatus::kNoDevice, {}, "no port name"};
  if (given.find('\0') != std::string::npos) return {SerialStatus::kRefused, {}, "the port name holds a NUL byte"};
  if (HasDotDotPart(given))
    return {SerialStatus::kRefused, {}, "the port name " + given + " is refused (it climbs out of its folder)"};
  if (given[0] == '/') {
    result.path = given;
  } else if (std::optional<unsigned long> n = ComNumber(given)) {
    std::vector<std::string> devices = SerialDevices(deviceFolder);
    if (*n == 0 || *n > devices.size())
      return {SerialStatus::kNoDevice, {}, given + ": there are " + std::to_string(devices.size()) +
                                               " serial devices in " + deviceFolder};
    result.path = devices[*n - 1];
  } else {
    result.path = deviceFolder + "/" + given;
  }
  return result;
}

SerialStatus SerialDevice::Open(std::string_view name, std::string& why) {
  Close();
  SerialPath where = ResolveSerialPort(name, SerialDeviceFolder());
  if (where.status != SerialStatus::kOk) {
    why = where.why;
    return where.status;
  }
  const std::string& path = where.path;
  struct stat st {};
  if (stat(path.c_str(), &st) != 0) {
    int error = errno;
    why = path + ": " + std::strerror(error);
    return error == ENOENT || error == ENOTDIR ? SerialStatus::kNoDevice : SerialStatus::kRefused;
  }
  // Nothing but a tty is opened: opening some devices acts by itself (a watchdog
  // starts counting), and a file must never receive the port's bytes.
  std::string deviceClass = S_ISCHR(st.st_mode) ? DeviceClass(st.st_rdev) : std::string();
  if (!S_ISCHR(st.st_mode) || (!deviceClass.empty() && deviceClass != "tty")) {
    why = path + " is not a serial device";
    return SerialStatus::kRefused;
  }
  if (pid_t owner = LockFileOwner(path)) {
    why = path + " is in use by another process (" + std::to_string(owner) + ", lock file in /var/lock)";
    return SerialStatus::kRefused;
  }
  int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    int error = errno;
    switch (error) {
      case ENOENT:
      case ENXIO:
      case ENODEV:
      case EIO:
        why = path + ": no device behind it (" + std::strerror(error) + ")";
        return SerialStatus::kNoDevice;
      case EACCES:
      case EPERM:
        why = NoAccessReason(path, st);
        return SerialStatus::kRefused;
      case EBUSY:
        why = path + " is in use by another process";
        return SerialStatus::kRefused;
      default:
        why = path + ": " + std::strerror(error);
        return SerialStatus::kRefused;
    }
  }
  struct stat opened {};
  if (fstat(fd, &opened) != 0 || !S_ISCHR(opened.st_mode) || !isatty(fd)) {
    ::close(fd);
    why = path + " is not a serial device";
    return SerialStatus::kRefused;
  }
  // Another program of ours, or one that locks as we do, has it: report, never share.
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    ::close(fd);
    why = path + " is in use by another process";
    return SerialStatus::kRefused;
  }
  ioctl(fd, TIOCEXCL);  // further opens fail (except for the superuser)
  fd_ = fd;
  path_ = path;
  pseudoTerminal_ = IsPseudoTerminal(opened.st_rdev);
  timeoutMs_ = 500;
  markErrors_ = false;
  return SerialStatus::kOk;
}

bool SerialTermios(const SerialSettings& s, termios& t, std::string& why) {
  const BaudRow* baud = std::find_if(std::begin(kBaudRates), std::end(kBaudRates),
                                     [&](const BaudRow& row) { return row.rate == s.baudRate; });
  if (baud == std::end(kBaudRates)) {
    why = "unsupported baud rate " + std::to_string(s.baudRate);
    return false;
  }
  if (s.byteSize < 5 || s.byteSize > 8) {
    why = "unsupported byte size " + std::to_string(s.byteSize);
    return false;
  }
  // One and a half stop bits exist only for 5-bit bytes, two only for longer ones
  // (the UART sends one and a half where two are asked for with 5-bit bytes).
  if (s.stopBits == SerialStopBits::kOneAndHalf && s.byteSize != 5) {
    why = "one and a half stop bits need 5-bit bytes";
    return false;
  }
  if (s.stopBits == SerialStopBits::kTwo && s.byteSize == 5) {
    why = "two stop bits need bytes of 6 bits or more";
    return false;
  }
  t.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON | IXOFF |
                                      IXANY | IGNPAR | INPCK | IUCLC | IMAXBEL);
  if (s.checkParity) t.c_iflag |= INPCK;
  if (s.abortOnError) t.c_iflag |= PARMRK;
  t.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  t.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHOE | ECHOK | ECHONL | ICANON | ISIG | IEXTEN);
  t.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | PARODD | CMSPAR | CSTOPB | CRTSCTS);
  t.c_cflag |= CREAD | CLOCAL | kSizeFlags[s.byteSize - 5] | kParityFlags[static_cast<size_t>(s.parity)];
  if (s.stopBits != SerialStopBits::kOne) t.c_cflag |= CSTOPB;
  // The descriptor is non-blocking: a read gives what is there at once, -1 (EAGAIN)
  // when nothing is, 0 when the other end hung up.
  t.c_cc[VMIN] = 1;
  t.c_cc[VTIME] = 0;
  cfsetispeed(&t, baud->speed);
  cfsetospeed(&t, baud->speed);
  return true;
}

SerialStatus SerialDevice::Configure(const SerialSettings& s, std::string& why) {
  if (fd_ < 0) {
    why = "no port is open";
    return SerialStatus::kUnreadable;
  }
  termios t{};
  if (tcgetattr(fd_, &t) != 0) {
    why = path_ + ": cannot read its settings (" + std::strerror(errno) + ")";
    return SerialStatus::kUnreadable;
  }
  std::string reason;
  if (!SerialTermios(s, t, reason)) {
    why = path_ + ": " + reason;
    return SerialStatus::kRefused;
  }
  if (tcsetattr(fd_, TCSANOW, &t) != 0) {
    why = path_ + ": settings refused (" + std::strerror(errno) + ")";
    return SerialStatus::kRefused;
  }
  // tcsetattr succeeds when any part was taken: read back what matters. A
  // pseudo-terminal has no line and always keeps 8 bits without parity.
  tcflag_t checked = pseudoTerminal_ ? kCheckedFlags & ~static_cast<tcflag_t>(CSIZE | PARENB) : kCheckedFlags;
  termios taken{};
  if (tcgetattr(fd_, &taken) != 0 || (taken.c_cflag & checked) != (t.c_cflag & checked) ||
      cfgetospeed(&taken) != cfgetospeed(&t)) {
    why = path_ + ": the device does not take these settings";
    return SerialStatus::kRefused;
  }
  // DTR and RTS off; a device without modem lines (a pseudo-terminal) has nothing to lower.
  int lines = TIOCM_DTR | TIOCM_RTS;
  ioctl(fd_, TIOCMBIC, &lines);
  timeoutMs_ = s.timeoutMs;
  markErrors_ = s.abortOnError;
  return SerialStatus::kOk;
}

bool SerialDevice::Wait(short events, int64_t startMs) {
  for (;;) {
    int wait = -1;
    if (timeoutMs_ > 0) {
      int64_t left = startMs + 2 * static_cast<int64_t>(timeoutMs_) - NowMs();
      if (left <= 0) return false;
      wait = static_cast<int>(std::min<int64_t>(left, 1 << 30));
    }
    pollfd p{fd_, events, 0};
    int n = poll(&p, 1, wait);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) continue;  // the loop head decides whether the time is up
    return true;           // ready, or hung up / failed: the transfer finds out which
  }
}

bool SerialDevice::WriteByte(uint8_t byte) {
  if (fd_ < 0) return false;
  const int64_t start = NowMs();
  for (;;) {
    ssize_t n = ::write(fd_, &byte, 1);
    if (n == 1) return true;
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno != EAGAIN) return false;
    if (!Wait(POLLOUT, start)) return false;
  }
}

SerialRead SerialDevice::ReadRaw(uint8_t& byte, int64_t startMs) {
  for (;;) {
    ssize_t n = ::read(fd_, &byte, 1);
    if (n == 1) return SerialRead::kByte;
    if (n == 0) return SerialRead::kFailed;  // hung up: the other end is gone
    if (errno == EINTR) continue;
    if (errno != EAGAIN) return SerialRead::kFailed;
    if (!Wait(POLLIN, startMs)) return SerialRead::kTimedOut;
  }
}

SerialRead SerialDevice::ReadByte(uint8_t& byte) {
  if (fd_ < 0) return SerialRead::kFailed;
  const int64_t start = NowMs();
  SerialRead r = ReadRaw(byte, start);
  if (r != SerialRead::kByte || !markErrors_ || byte != 0xFF) return r;
  // Marked input: 0xFF 0xFF is a data byte 0xFF; 0xFF 0x00 X is a byte received
  // with an error (X is 0 for a break). The marks arrive together, so the rest of
  // a mark is read without waiting again.
  uint8_t next = 0;
  if (ReadRaw(next, start) != SerialRead::kByte) return SerialRead::kFailed;
  if (next == 0xFF) return SerialRead::kByte;
  uint8_t errored = 0;
  ReadRaw(errored, start);
  return SerialRead::kFailed;
}

void SerialDevice::Close() {
  if (fd_ < 0) return;
  ioctl(fd_, TIOCNXCL);
  flock(fd_, LOCK_UN);
  ::close(fd_);
  fd_ = -1;
  path_.clear();
}

}  // namespace platform
