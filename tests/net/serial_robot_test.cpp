// The robot command's packets as the far end of the serial line receives them,
// byte for byte, and the values it refuses to send.
#include <gtest/gtest.h>

#include "SerialPeer.h"

namespace nettest {
namespace {

class SerialRobotTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(pair.ready()) << "socat did not make its pseudo-terminals";
    ASSERT_EQ(serial.Run("rs232.open(" + Quoted(pair.ours()) + ")"), "1");
  }
  SocatPair pair;
  SerialEngine serial;
};

using Bytes = std::vector<uint8_t>;

TEST_F(SerialRobotTest, Packets) {
  ASSERT_TRUE(serial.Script("&two[0] = 100\n&two[1] = 140\n"
                            "&three[0] = 10\n&three[1] = abc\n&three[2] = 30"));
  struct Case {
    const char* statement;
    Bytes bytes;  // header, command byte, data, checksum
  };
  const Case cases[] = {
      // One position: the checksum masks only the position, so it keeps bit 7 of the command.
      {"robot.aimotor.pos.set(0, 4, 120)", {0xFF, 0x80, 0x78, 0xF8}},
      {"robot.aimotor.pos.set(0, 4)", {0xFF, 0x80, 0x78, 0xF8}},  // position 120 by default
      {"robot.aimotor.pos.set(5, 1, 200)", {0xFF, 0x25, 0xC8, 0x6D}},
      // Every motor: the count, the positions, their XOR masked.
      {"robot.aimotor.pos.setfromarray(\"two\", 3, 1)", {0xFF, 0x7F, 0x02, 0x64, 0x8C, 0x68}},
      {"robot.aimotor.pos.setfromarray(\"two\", \"\", 1)", {0xFF, 0x7F, 0x02, 0x64, 0x8C, 0x68}},  // torque 3
      {"robot.aimotor.pos.setfromarray(\"three\", 7, 2)", {0xFF, 0xFF, 0x03, 0x0A, 0x78, 0x1E, 0x6C}},  // "abc" is 120
      {"robot.aimotor.pos.setfromarray(\"fresh\", 0)", {0xFF, 0x1F, 0x01, 0x78, 0x78}},  // made: one empty element
      // The usual checksum: command and data XORed, masked.
      {"robot.aimotor.pos.request(3)", {0xFF, 0xA3, 0x00, 0x23}},
      {"robot.aimotor.resolution.request(1)", {0xFF, 0xE1, 0x0E, 0x00, 0x00, 0x6F}},
      {"robot.aimotor.actdown(2)", {0xFF, 0xC2, 0x10, 0x52}},
      {"robot.aimotor.powerdown()", {0xFF, 0xDF, 0x20, 0x7F}},
      {"robot.aimotor.setgain(1)", {0xFF, 0xE1, 0x09, 0x19, 0x32, 0x43}},  // gains 25 and 50
      {"robot.aimotor.setgain(4, 10, 20)", {0xFF, 0xE4, 0x09, 0x0A, 0x14, 0x73}},
      {"robot.aimotor.setbound(0)", {0xFF, 0xE0, 0x11, 0x78, 0x78, 0x71}},  // bounds 120 and 120
      {"robot.aimotor.setbound(2, 30, 200)", {0xFF, 0xE2, 0x11, 0x1E, 0xC8, 0x25}},
      {"robot.aimotor.setresolution(5, 2)", {0xFF, 0xE5, 0x0D, 0x02, 0x02, 0x68}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(serial.Run(c.statement), "") << c.statement;
    EXPECT_EQ(pair.Read(), c.bytes) << c.statement;
  }
  EXPECT_TRUE(serial.host.errors.empty());
  EXPECT_EQ(serial.Run("rs232.checksum(128, 120)"), "120");  // the rs232 helper masks both
}

// A value that does not fit its field would make another command of the packet:
// the statement is an error and nothing goes out. Words the command does not know
// go to the user-function fallback and send nothing either.
TEST_F(SerialRobotTest, RefusedValues) {
  ASSERT_TRUE(serial.Script("&big[0] = 300\n&many[32] = 1"));
  struct Case {
    const char* statement;
    const char* error;
  };
  const Case cases[] = {
      {"robot.aimotor.pos.set(32, 0, 120)", "Invalid motor number."},  // would be command code 1
      {"robot.aimotor.pos.set(-1, 0, 120)", "Invalid motor number."},
      {"robot.aimotor.pos.set(0, 8, 120)", "Invalid torque level."},
      {"robot.aimotor.pos.set(0, 4, 256)", "Invalid robot value."},
      {"robot.aimotor.pos.set(0, 4, -1)", "Invalid robot value."},
      {"robot.aimotor.pos.setfromarray(\"two\", 8, 1)", "Invalid torque level."},
      {"robot.aimotor.pos.setfromarray(\"two\", 3, 40)", "Invalid motor number."},
      {"robot.aimotor.pos.setfromarray(\"big\", 3, 0)", "Invalid robot value."},
      {"robot.aimotor.pos.setfromarray(\"many\", 3, 31)", "Too many motor positions."},  // 33 elements
      {"robot.aimotor.pos.request(99)", "Invalid motor number."},
      {"robot.aimotor.setgain(1, 256)", "Invalid robot value."},
      {"robot.aimotor.setbound(1, 0, -5)", "Invalid robot value."},
      {"robot.aimotor.setresolution(31, 1000)", "Invalid robot value."},
  };
  for (const Case& c : cases) {
    serial.host.errors.clear();
    EXPECT_EQ(serial.Run(c.statement), "") << c.statement;
    ASSERT_EQ(serial.host.errors.size(), 1u) << c.statement;
    EXPECT_EQ(serial.host.errors[0], c.error) << c.statement;
  }
  for (const char* unknown : {"robot.aimotor.pos.nosuch(1)", "robot.other.powerdown()", "robot.aimotor.jump(1)"})
    serial.Run(unknown);
  EXPECT_TRUE(pair.Read().empty());
}

// Without an open port the packets go nowhere, quietly.
TEST(SerialRobotClosed, NothingOpen) {
  SerialEngine serial;
  EXPECT_EQ(serial.Run("robot.aimotor.powerdown()"), "");
  EXPECT_EQ(serial.Run("robot.aimotor.pos.set(0, 4, 120)"), "");
  EXPECT_TRUE(serial.host.errors.empty());
}

}  // namespace
}  // namespace nettest
