// Virtual-key codes and the key state (see VirtualKeys.h).
#include "host/VirtualKeys.h"

#include <QGuiApplication>
#include <bitset>

namespace host {

namespace {

// One row of the key table: a Qt key code and the virtual-key code it maps to.
struct KeyRow {
  int qtKey;
  int virtualKey;
};

// Qt keys without a letter or digit code of their own -> virtual-key code.
constexpr KeyRow kKeys[] = {
    {Qt::Key_Backspace, 0x08}, {Qt::Key_Tab, 0x09},      {Qt::Key_Backtab, 0x09},  {Qt::Key_Clear, 0x0C},
    {Qt::Key_Return, 0x0D},    {Qt::Key_Enter, 0x0D},    {Qt::Key_Shift, 0x10},    {Qt::Key_Control, 0x11},
    {Qt::Key_Alt, 0x12},       {Qt::Key_Pause, 0x13},    {Qt::Key_CapsLock, 0x14}, {Qt::Key_Escape, 0x1B},
    {Qt::Key_Space, 0x20},     {Qt::Key_PageUp, 0x21},   {Qt::Key_PageDown, 0x22}, {Qt::Key_End, 0x23},
    {Qt::Key_Home, 0x24},      {Qt::Key_Left, 0x25},     {Qt::Key_Up, 0x26},       {Qt::Key_Right, 0x27},
    {Qt::Key_Down, 0x28},      {Qt::Key_Select, 0x29},   {Qt::Key_Print, 0x2C},    {Qt::Key_Insert, 0x2D},
    {Qt::Key_Delete, 0x2E},    {Qt::Key_Help, 0x2F},     {Qt::Key_Meta, 0x5B},     {Qt::Key_Menu, 0x5D},
    {Qt::Key_NumLock, 0x90},   {Qt::Key_ScrollLock, 0x91}, {Qt::Key_Semicolon, 0xBA}, {Qt::Key_Colon, 0xBA},
    {Qt::Key_Equal, 0xBB},     {Qt::Key_Plus, 0xBB},     {Qt::Key_Comma, 0xBC},    {Qt::Key_Less, 0xBC},
    {Qt::Key_Minus, 0xBD},     {Qt::Key_Underscore, 0xBD}, {Qt::Key_Period, 0xBE}, {Qt::Key_Greater, 0xBE},
    {Qt::Key_Slash, 0xBF},     {Qt::Key_Question, 0xBF}, {Qt::Key_QuoteLeft, 0xC0}, {Qt::Key_AsciiTilde, 0xC0},
    {Qt::Key_BracketLeft, 0xDB}, {Qt::Key_BraceLeft, 0xDB}, {Qt::Key_Backslash, 0xDC}, {Qt::Key_Bar, 0xDC},
    {Qt::Key_BracketRight, 0xDD}, {Qt::Key_BraceRight, 0xDD}, {Qt::Key_Apostrophe, 0xDE},
    {Qt::Key_QuoteDbl, 0xDE},
};

// Shifted digits on a common layout -> the digit key.
constexpr char kShiftedDigits[] = ")!@#$%^&*(";

// Indexed by virtual-key code; NoteKeyDown and NoteKeyUp keep it, IsKeyDown reads it.
std::bitset<256> keysDown;
// The buttons of the last mouse event passed to NoteMouseButtons.
Qt::MouseButtons buttonsSeen;

}  // namespace

int VirtualKeyOf(const QKeyEvent& event) {
  int key = event.key();
  // Keypad keys are checked first so they get codes apart from the main row: keypad 5 gives 0x65,
  // top-row 5 gives '5'; other keypad keys fall through to the general rules.
  if (event.modifiers() & Qt::KeypadModifier) {
    if (key >= Qt::Key_0 && key <= Qt::Key_9) return 0x60 + (key - Qt::Key_0);
    switch (key) {
      case Qt::Key_Asterisk: return 0x6A;
      case Qt::Key_Plus: return 0x6B;
      case Qt::Key_Minus: return 0x6D;
      case Qt::Key_Period: return 0x6E;
      case Qt::Key_Slash: return 0x6F;
      default: break;
    }
  }
  // Letters, digits and function keys are contiguous runs in Qt, mapped by offset: Key_C gives
  // 'C', Key_F3 gives 0x72.
  if (key >= Qt::Key_A && key <= Qt::Key_Z) return 'A' + (key - Qt::Key_A);
  if (key >= Qt::Key_0 && key <= Qt::Key_9) return '0' + (key - Qt::Key_0);
  if (key >= Qt::Key_F1 && key <= Qt::Key_F24) return 0x70 + (key - Qt::Key_F1);
  // Qt reports a shifted digit as its symbol; the symbol's position in kShiftedDigits is the
  // digit, so '(' gives '9'.
  for (int digit = 0; digit < 10; ++digit)
    if (key == kShiftedDigits[digit]) return '0' + digit;
  for (const KeyRow& row : kKeys)
    if (row.qtKey == key) return row.virtualKey;
  // Keys no rule maps get code 0, which the key state ignores.
  return 0;
}

void NoteKeyDown(int virtualKey) {
  // Codes outside 1 to 255 are dropped so the bitset index stays in range.
  if (virtualKey > 0 && virtualKey < 256) keysDown.set(static_cast<size_t>(virtualKey));
}

void NoteKeyUp(int virtualKey) {
  if (virtualKey > 0 && virtualKey < 256) keysDown.reset(static_cast<size_t>(virtualKey));
}

void NoteMouseButtons(Qt::MouseButtons buttons) { buttonsSeen = buttons; }

// A button counts as down if either the last event seen or the application's current state shows
// it.
Qt::MouseButtons ButtonsDown() { return buttonsSeen | QGuiApplication::mouseButtons(); }

bool IsKeyDown(int virtualKey) {
  // Modifiers and mouse buttons come from live state, so presses the engine's windows never saw
  // still count; 0x10, 0xA0 and 0xA1 all read the one Shift flag, likewise Control and Alt.
  Qt::KeyboardModifiers modifiers = QGuiApplication::queryKeyboardModifiers();
  Qt::MouseButtons buttons = ButtonsDown();
  switch (virtualKey) {
    case 0x01: return buttons & Qt::LeftButton;
    case 0x02: return buttons & Qt::RightButton;
    case 0x04: return buttons & Qt::MiddleButton;
    case 0x10: case 0xA0: case 0xA1: return modifiers & Qt::ShiftModifier;
    case 0x11: case 0xA2: case 0xA3: return modifiers & Qt::ControlModifier;
    case 0x12: case 0xA4: case 0xA5: return modifiers & Qt::AltModifier;
    default: break;
  }
  return virtualKey > 0 && virtualKey < 256 && keysDown.test(static_cast<size_t>(virtualKey));
}

}  // namespace host
