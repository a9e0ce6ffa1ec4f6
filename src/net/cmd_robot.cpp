// The robot command: packets for the serial servo motors (robot.aimotor....) written
// byte by byte to the engine's serial port. Nothing is read back; a script reads a
// motor's answer with rs232.get. Every value is checked before the first byte
// goes out: a motor number, torque level or data value that does not fit its field
// would turn the packet into another command, so it is an error and nothing is sent.
#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "lang/CommandTable.h"
#include "lang/Evaluator.h"
#include "lang/Interpreter.h"
#include "lang/Params.h"
#include "net/RobotPackets.h"
#include "net/SerialCommands.h"
#include "net/SerialPort.h"

namespace net {

using lang::Engine;
using lang::Result;

namespace {

constexpr char kBadMotor[] = "Invalid motor number.";
constexpr char kBadTorque[] = "Invalid torque level.";
constexpr char kBadValue[] = "Invalid robot value.";
constexpr char kTooManyPositions[] = "Too many motor positions.";

constexpr int kMaxPositions = kAllMotors + 1;

bool InRange(int value, int low, int high) { return value >= low && value <= high; }

Result Refuse(Engine& e, const char* message) {
  lang::ReportScriptError(e, message);
  return std::nullopt;
}

// Write errors are ignored, but a packet stops at the first byte that could not
// go: the rest would only wait out the write time-out byte after byte.
Result Write(Engine& e, const std::vector<uint8_t>& packet) {
  platform::SerialDevice& port = Port(e);
  for (uint8_t byte : packet)
    if (!port.WriteByte(byte)) break;
  return std::nullopt;
}

// A data byte of a packet: a constant, or parameter `param` read with `fallback`.
struct DataByte {
  int param;  // 0: the constant `fallback`
  int fallback;
};

// A packet with the usual checksum; the motor is p1 unless it goes to every motor.
struct PacketRow {
  int code;
  bool allMotors;
  int count;
  std::array<DataByte, 3> data;
};

constexpr PacketRow kPosRequest = {5, false, 1, {{{0, 0}}}};
constexpr PacketRow kResolutionRequest = {7, false, 3, {{{0, 14}, {0, 0}, {0, 0}}}};
constexpr PacketRow kActDown = {6, false, 1, {{{0, 16}}}};
constexpr PacketRow kPowerDown = {6, true, 1, {{{0, 32}}}};
constexpr PacketRow kSetGain = {7, false, 3, {{{0, 9}, {2, 25}, {3, 50}}}};
constexpr PacketRow kSetBound = {7, false, 3, {{{0, 17}, {2, 120}, {3, 120}}}};
constexpr PacketRow kSetResolution = {7, false, 3, {{{0, 13}, {2, 0}, {2, 0}}}};

template <const PacketRow& row>
Result SendRow(Engine& e) {
  int motor = row.allMotors ? kAllMotors : IntParam(e, 1);
  if (!InRange(motor, 0, kAllMotors)) return Refuse(e, kBadMotor);
  std::array<int, 3> data{};
  for (int i = 0; i < row.count; ++i) {
    const DataByte& d = row.data[static_cast<size_t>(i)];
    data[static_cast<size_t>(i)] = d.param ? IntParam(e, d.param, d.fallback) : d.fallback;
    if (!InRange(data[static_cast<size_t>(i)], 0, 255)) return Refuse(e, kBadValue);
  }
  return Write(e, RobotCommandPacket(row.code, motor, std::span(data.data(), static_cast<size_t>(row.count))));
}

// p1 motor, p2 torque level, p3 position (120).
Result PosSet(Engine& e) {
  int motor = IntParam(e, 1), torque = IntParam(e, 2), position = IntParam(e, 3, 120);
  if (!InRange(motor, 0, kAllMotors)) return Refuse(e, kBadMotor);
  if (!InRange(torque, 0, 7)) return Refuse(e, kBadTorque);
  if (!InRange(position, 0, 255)) return Refuse(e, kBadValue);
  return Write(e, RobotPositionPacket(torque, motor, position));
}

// p1 array of positions (each element, 120 where it is no number), p2 torque level
// (3), p3 highest motor number.
Result PosSetFromArray(Engine& e) {
  int torque = IntParam(e, 2, 3), highest = IntParam(e, 3);
  if (!InRange(torque, 0, 7)) return Refuse(e, kBadTorque);
  if (!InRange(highest, 0, kAllMotors)) return Refuse(e, kBadMotor);
  const lang::Variable& array = e.variables.at(e.variables.FindOrCreate(Param(e, 1)));
  if (array.elements.size() > kMaxPositions) return Refuse(e, kTooManyPositions);
  std::vector<int> positions;
  for (const std::string& element : array.elements) {
    positions.push_back(lang::EvaluateArithmetic(element, 120));
    if (!InRange(positions.back(), 0, 255)) return Refuse(e, kBadValue);
  }
  return Write(e, RobotPositionsPacket(torque, highest, positions));
}

constexpr lang::SubCommand kPosWords[] = {
    {"set", PosSet},                    // one motor to a position
    {"setfromarray", PosSetFromArray},  // every motor at once
    {"request", SendRow<kPosRequest>},  // ask a motor for its position
};

constexpr lang::SubCommand kResolutionWords[] = {
    {"request", SendRow<kResolutionRequest>},  // ask a motor for its resolution
};

Result Pos(Engine& e) { return lang::DispatchSubCommand(e, kPosWords, 4); }
Result Resolution(Engine& e) { return lang::DispatchSubCommand(e, kResolutionWords, 4); }

constexpr lang::SubCommand kMotorWords[] = {
    {"pos", Pos},
    {"resolution", Resolution},
    {"actdown", SendRow<kActDown>},              // one motor goes limp
    {"powerdown", SendRow<kPowerDown>},          // every motor goes limp
    {"setgain", SendRow<kSetGain>},              // p2 proportional, p3 derivative gain
    {"setbound", SendRow<kSetBound>},            // p2 lower, p3 upper bound
    {"setresolution", SendRow<kSetResolution>},  // p2 resolution
};

Result AiMotor(Engine& e) { return lang::DispatchSubCommand(e, kMotorWords, 3); }

constexpr lang::SubCommand kRobotWords[] = {
    {"aimotor", AiMotor},  // serial servo motors
};

}  // namespace

void OpenRobot(lang::Engine& engine) {
  engine.commands.Add("robot", [](Engine& e) { return lang::DispatchSubCommand(e, kRobotWords, 2); }, kRobotWords, 2);
}

}  // namespace net
