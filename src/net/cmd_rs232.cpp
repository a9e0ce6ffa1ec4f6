// The rs232 command: opens the engine's one serial port with its line settings and
// exchanges single bytes over it. Failures are results ("-1", "-2", "-3"); why a
// port could not be opened goes to the author as a note (standard error).
#include <cstdint>
#include <string>

#include "lang/CommandTable.h"
#include "lang/Interpreter.h"
#include "lang/Params.h"
#include "net/SerialCommands.h"
#include "net/SerialPort.h"

namespace net {

using lang::Engine;
using lang::Result;
using platform::SerialParity;
using platform::SerialRead;
using platform::SerialSettings;
using platform::SerialStatus;
using platform::SerialStopBits;

namespace {

// Setting words compare without regard to letter case: the compiler lowercases
// them unless they are quoted.
bool SameWord(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

template <typename T>
struct SettingWord {
  std::string_view word;
  T value;
};

constexpr SettingWord<SerialParity> kParityWords[] = {
    {"EVENPARITY", SerialParity::kEven},
    {"MARKPARITY", SerialParity::kMark},
    {"ODDPARITY", SerialParity::kOdd},
    {"SPACEPARITY", SerialParity::kSpace},
};  // anything else: no parity

constexpr SettingWord<SerialStopBits> kStopBitWords[] = {
    {"ONE5STOPBITS", SerialStopBits::kOneAndHalf},
    {"TWOSTOPBITS", SerialStopBits::kTwo},
};  // anything else: one stop bit

template <typename T, size_t N>
T SettingOf(const SettingWord<T> (&words)[N], std::string_view given, T fallback) {
  for (const SettingWord<T>& row : words)
    if (SameWord(given, row.word)) return row.value;
  return fallback;
}

// p2 baud rate, p3 byte size, p4 parity, p5 stop bits, p6 abort on error, p7
// binary, p8 every time-out in milliseconds.
SerialSettings SettingsOf(const Engine& e) {
  SerialSettings s;
  s.baudRate = IntParam(e, 2, 9600);
  s.byteSize = IntParam(e, 3, 8);
  s.parity = SettingOf(kParityWords, Param(e, 4), SerialParity::kNone);
  s.stopBits = SettingOf(kStopBitWords, Param(e, 5), SerialStopBits::kOne);
  s.abortOnError = NotZeroParam(e, 6);
  s.binary = NotZeroParam(e, 7);
  // Parity is checked for the odd parities (the lowest bit of the parity's number).
  s.checkParity = (static_cast<int>(s.parity) & 1) != 0;
  s.timeoutMs = IntParam(e, 8, 500);
  return s;
}

// What a failed "open" returns and tells the author, by status.
struct OpenFailure {
  SerialStatus status;
  const char* result;
  const char* note;  // followed by the port name
};

constexpr OpenFailure kOpenFailures[] = {
    {SerialStatus::kNoDevice, "-1", "No such serial port: "},
    {SerialStatus::kRefused, "-2", "Cannot open the serial port "},
    {SerialStatus::kUnreadable, "-3", "Cannot read the settings of the serial port "},
};

Result Open(Engine& e) {
  platform::SerialDevice& port = Port(e);
  std::string why;
  SerialStatus status = port.Open(Param(e, 1), why);
  if (status == SerialStatus::kOk) status = port.Configure(SettingsOf(e), why);
  for (const OpenFailure& failure : kOpenFailures) {
    if (failure.status != status) continue;
    lang::ReportScriptNote(e, failure.note + Param(e, 1), why);
    return std::string(failure.result);
  }
  return std::string("1");
}

Result Send(Engine& e) {
  return std::string(Port(e).WriteByte(static_cast<uint8_t>(IntParam(e, 1))) ? "1" : "-1");
}

Result Get(Engine& e) {
  uint8_t byte = 0;
  switch (Port(e).ReadByte(byte)) {
    case SerialRead::kByte: return std::to_string(byte);
    case SerialRead::kTimedOut: return std::string("-2");
    case SerialRead::kFailed: break;
  }
  return std::string("-1");
}

Result Close(Engine& e) {
  Port(e).Close();
  return std::nullopt;
}

Result Checksum(Engine& e) { return std::to_string((IntParam(e, 1) ^ IntParam(e, 2)) & 127); }

constexpr lang::SubCommand kRs232Words[] = {
    {"open", Open},   // "1", or "-1" no such port, "-2" cannot open / settings refused, "-3" settings unreadable
    {"send", Send},   // "1" written, "-1" not
    {"get", Get},     // 0 to 255, "-2" time-out, "-1" failure
    {"close", Close},
    {"checksum", Checksum},  // (p1 XOR p2) AND 127
};

}  // namespace

void OpenRs232(lang::Engine& engine) {
  engine.commands.Add("rs232", [](Engine& e) { return lang::DispatchSubCommand(e, kRs232Words, 2); }, kRs232Words, 2);
}

}  // namespace net
