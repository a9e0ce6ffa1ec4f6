// Byte layout of the servo packets (see RobotPackets.h).
#include "net/RobotPackets.h"

namespace net {

namespace {

// The code fills the top three bits and the motor the low five: code 3 with motor 5 gives 3 × 32 +
// 5 = 101.
uint8_t CommandByte(int code, int motor) { return static_cast<uint8_t>(code * 32 + motor); }

}  // namespace

std::vector<uint8_t> RobotCommandPacket(int code, int motor, std::span<const int> data) {
  std::vector<uint8_t> packet{kRobotHeader, CommandByte(code, motor)};
  // The checksum starts from the command byte and XORs in each data byte. The final 0x7F mask
  // means it can never equal the 0xFF header.
  uint8_t sum = packet[1];
  for (int value : data) {
    packet.push_back(static_cast<uint8_t>(value));
    sum ^= packet.back();
  }
  packet.push_back(sum & 0x7F);
  return packet;
}

std::vector<uint8_t> RobotPositionPacket(int torque, int motor, int position) {
  uint8_t command = CommandByte(torque, motor);
  uint8_t low = static_cast<uint8_t>(position);
  // Only the low 8 bits of the position are sent. Example: command 0xE0 with position 0x85 gives
  // 0xE0 ^ 0x05 = 0xE5.
  return {kRobotHeader, command, low, static_cast<uint8_t>(command ^ (low & 0x7F))};
}

std::vector<uint8_t> RobotPositionsPacket(int torque, int highestMotor, std::span<const int> positions) {
  std::vector<uint8_t> packet{kRobotHeader, CommandByte(torque, kAllMotors), static_cast<uint8_t>(highestMotor + 1)};
  // The sum starts at zero, so neither the command nor the count byte enters the checksum.
  uint8_t sum = 0;
  for (int value : positions) {
    packet.push_back(static_cast<uint8_t>(value));
    sum ^= packet.back();
  }
  packet.push_back(sum & 0x7F);
  return packet;
}

}  // namespace net
