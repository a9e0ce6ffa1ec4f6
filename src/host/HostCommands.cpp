// Registration of the host's keywords (see HostCommands.h).
#include "host/HostCommands.h"

#include "sys/SettingsCommands.h"
#include "gfx/DrawCommand.h"
#include "gfx/TextDrawing.h"
#include "gfx/AnimEngine.h"
#include "gfx/ScreenMouseCommands.h"
#include "gfx/WindowCommand.h"
#include "sys/SysCommands.h"

namespace host {

// Fills the engine's command table with the system, time, app, keyboard, window, drawing, registry
// and path keywords; the animation, screen and mouse keywords are registered with the whole engine
// rather than only its command table.
void RegisterHostCommands(lang::Engine& engine) {
  sys::RegisterSystemCommand(engine.commands);
  sys::RegisterTimeCommand(engine.commands);
  sys::RegisterAppCommand(engine.commands);
  sys::RegisterKeyboardCommand(engine.commands);
  gfx::RegisterWindowCommand(engine.commands);
  gfx::RegisterDrawCommand(engine.commands);
  gfx::AddTextAndFileSubCommands();
  sys::RegisterRegCommand(engine.commands);
  sys::RegisterPathCommand(engine.commands);
  gfx::RegisterAnimCommand(engine);
  gfx::RegisterScreenCommand(engine);
  gfx::RegisterMouseCommand(engine);
}

}  // namespace host
