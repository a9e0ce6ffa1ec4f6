// A serial device on a tty: port names turned into device paths, opening it for
// this process alone, line settings and time-outs, and single-byte transfers.
//
// Port names: an absolute path is taken as given; "COMn" (any letter case) is the
// n-th serial device of the device folder, counted over ttyS*, then ttyUSB*, then
// ttyACM*, each by its number (a ttyS node whose port has no UART is skipped); any
// other name is looked for in the device folder. A "\" counts as "/". A name with
// a ".." part is refused, and only a character device of the tty class is ever
// opened: never a regular file, never another kind of device.
//
// Time-outs: one value T in milliseconds stands for every read and write time-out,
// so a one-byte transfer waits at most T (per byte) + T (constant) = 2T. T of zero
// or less means no limit: the transfer waits until the byte goes or comes, or the
// device fails. The descriptor is non-blocking (VMIN 1, VTIME 0: a read takes what
// has come and never waits); transfers wait in poll, so the limit is kept to the
// millisecond and a device that goes away ends the wait at once.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

struct termios;

namespace platform {

enum class SerialParity : uint8_t { kNone = 0, kOdd = 1, kEven = 2, kMark = 3, kSpace = 4 };
enum class SerialStopBits : uint8_t { kOne = 0, kOneAndHalf = 1, kTwo = 2 };

struct SerialSettings {
  int32_t baudRate = 9600;
  int32_t byteSize = 8;  // 5 to 8
  SerialParity parity = SerialParity::kNone;
  SerialStopBits stopBits = SerialStopBits::kOne;
  bool binary = true;        // transfers are binary whatever this says
  bool checkParity = false;  // check the parity of received bytes
  // A received byte with a parity or framing error makes its read fail; without,
  // such a byte arrives as 0.
  bool abortOnError = true;
  int32_t timeoutMs = 500;  // T above
};

enum class SerialStatus : uint8_t {
  kOk,
  kNoDevice,    // no such device (or no port behind the node)
  kRefused,     // cannot be opened (access, in use, not a serial device, bad name) or settings refused
  kUnreadable,  // the current settings cannot be read
};

// Where a port name leads: the device path, or why there is none.
struct SerialPath {
  SerialStatus status = SerialStatus::kOk;
  std::string path;
  std::string why;  // set when status is not kOk
};

// The folder port names are looked for in: $RAZIVORIZ_SERIAL_DIR when set, else /dev.
std::string SerialDeviceFolder();
SerialPath ResolveSerialPort(std::string_view name, const std::string& deviceFolder);

// Puts the settings into a device's termios on top of what it holds; false (and
// why) for settings no serial line takes.
bool SerialTermios(const SerialSettings& settings, termios& t, std::string& why);

enum class SerialRead : uint8_t { kByte, kTimedOut, kFailed };

class SerialDevice {
 public:
  SerialDevice() = default;
  SerialDevice(const SerialDevice&) = delete;
  SerialDevice& operator=(const SerialDevice&) = delete;
  ~SerialDevice() { Close(); }

  // Opens the device a port name leads to, for reading and writing, as this
  // process's alone (TIOCEXCL and an exclusive flock; a live lock file of the
  // /var/lock/LCK..name convention counts as in use). A port already open here is
  // closed first. `why` says what went wrong, for the user.
  SerialStatus Open(std::string_view name, std::string& why);
  // Applies the settings on top of the ones the device has; DTR and RTS are lowered,
  // flow control, character translation and echo are off. On failure the device
  // stays open with the settings it had.
  SerialStatus Configure(const SerialSettings& settings, std::string& why);
  // False when the byte could not be written within the write time-out.
  bool WriteByte(uint8_t byte);
  SerialRead ReadByte(uint8_t& byte);
  void Close();

  bool open() const { return fd_ >= 0; }
  const std::string& path() const { return path_; }

 private:
  // Waits until the descriptor is ready for `events` or the time-out of one byte
  // has passed since `start`; false on time-out or failure.
  bool Wait(short events, int64_t startMs);
  SerialRead ReadRaw(uint8_t& byte, int64_t startMs);

  int fd_ = -1;
  std::string path_;
  int32_t timeoutMs_ = 500;
  bool markErrors_ = false;  // received errors arrive marked (PARMRK)
  bool pseudoTerminal_ = false;
};

}  // namespace platform
