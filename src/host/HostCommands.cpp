// Registration of the host's keywords (see HostCommands.h).
#include "host/HostCommands.h"

#include "sys/SysCommands.h"

namespace host {

void RegisterHostCommands(lang::Engine& engine) {
  sys::RegisterSystemCommand(engine.commands);
  sys::RegisterTimeCommand(engine.commands);
  sys::RegisterAppCommand(engine.commands);
  sys::RegisterKeyboardCommand(engine.commands);
}

}  // namespace host
