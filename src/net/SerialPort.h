// The one serial port of an engine, shared by the rs232 and robot commands. It
// lives as long as the engine; "open" replaces the device in it, "close" closes it.
#pragma once
#include "lang/Engine.h"
#include "platform/SerialDevice.h"

namespace net {

struct SerialPort : lang::SubsystemState {
  platform::SerialDevice device;
};

inline platform::SerialDevice& Port(lang::Engine& engine) { return engine.State<SerialPort>().device; }

}  // namespace net
