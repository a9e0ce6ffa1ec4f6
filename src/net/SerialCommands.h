// The serial libraries: the rs232 command and the robot command, which share one
// port per engine (SerialPort).
#pragma once
#include "lang/Engine.h"

namespace net {

void OpenRs232(lang::Engine& engine);
void OpenRobot(lang::Engine& engine);

}  // namespace net
