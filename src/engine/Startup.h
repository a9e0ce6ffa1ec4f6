// The process entry of the engine: start-up, the message loop and the exit
// sequence.
#pragma once

namespace engine {

// Runs the engine with the process's command line; returns the exit status.
int RunEngine(int argc, char** argv);

// Chooses the display platform before the application starts: scripts place and
// move their own windows, which a Wayland session forbids its clients, so there
// the engine runs through XWayland when it is available and says so on standard
// error when it is not. With no display at all it runs offscreen (message boxes
// print their text) and says so on standard error. An explicit, non-empty
// QT_QPA_PLATFORM is left alone.
void ChooseDisplayPlatform();

}  // namespace engine
