// Window positions kept per package and window in the registry store, under
// HKEY_CURRENT_USER "Software\dedozeved\" + running family identifier + "\" +
// package identifier + "\[Pos]\" + window key + "\", as the DWORD values "Top",
// "Left", "Width" and "Height" (screen pixels). The window key is the window's
// name when it has one, else its index in decimal (WindowPositionKey).
#pragma once
#include <string>

#include "lang/Engine.h"

namespace sys {

// The window key: the name when not empty, else the index in decimal.
std::string WindowPositionKey(int windowIndex, const std::string& windowName);

// The key path of a window's position (relative to HKEY_CURRENT_USER).
std::string WindowPositionPath(lang::Engine& engine, const std::string& windowKey);

// Writes the four values; nothing is written (false) when width or height is 0
// or the store refuses.
bool SaveWindowPosition(lang::Engine& engine, const std::string& windowKey, int left, int top, int width,
                        int height);

// Reads the four values; false (outputs unchanged) when the key or any value is
// missing, a value is not a DWORD, or the stored width or height is 0. The caller
// moves the window (and sets its animation position to left * 100, top * 100).
bool LoadWindowPosition(lang::Engine& engine, const std::string& windowKey, int& left, int& top, int& width,
                        int& height);

}  // namespace sys
