// Command packets of the serial servo motors. Every packet is
//   0xFF, command byte (code × 32 + motor), data bytes..., checksum
// with checksum = (command XOR data...) AND 0x7F, except two forms the motors
// know apart: the single position ends with command XOR (position AND 0x7F), which
// keeps bit 7 of the command byte, and the positions of several motors end with the
// XOR of the positions alone, masked.
// Builders take values already checked: motor 0 to 31 (31 is every motor), code 0
// to 7, data 0 to 255.
#pragma once
#include <cstdint>
#include <span>
#include <vector>

namespace net {

inline constexpr uint8_t kRobotHeader = 0xFF;
inline constexpr int kAllMotors = 31;

std::vector<uint8_t> RobotCommandPacket(int code, int motor, std::span<const int> data);
// "pos" "set": the motor goes to `position` with the torque level `torque`.
std::vector<uint8_t> RobotPositionPacket(int torque, int motor, int position);
// "pos" "setfromarray": every motor at once; the count byte is highestMotor + 1.
std::vector<uint8_t> RobotPositionsPacket(int torque, int highestMotor, std::span<const int> positions);

}  // namespace net
