// Virtual-key codes, the numbers scripts use for keys, and the key state the
// engine keeps from the keys and buttons its own windows see.
#pragma once
#include <QKeyEvent>

namespace host {

// The virtual-key code of a key event (0 when the key has none).
int VirtualKeyOf(const QKeyEvent& event);

// Key state: the engine's windows report key changes here, and the pointer poll's
// event filter the buttons of every mouse event.
void NoteKeyDown(int virtualKey);
void NoteKeyUp(int virtualKey);
void NoteMouseButtons(Qt::MouseButtons buttons);
// True when the key or button of that virtual-key code is down at this moment, as
// far as the engine can tell: modifier keys and mouse buttons are read from the
// display, other keys from what the engine's windows received.
bool IsKeyDown(int virtualKey);
// The mouse buttons that are down (the display's view joined with the events seen).
Qt::MouseButtons ButtonsDown();

}  // namespace host
