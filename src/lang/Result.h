// Result texts of statements: a text owned by the caller, or nothing.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace lang {

using Result = std::optional<std::string>;

// The decimal digits of an integer, "-" when negative, written backwards from the
// end of a buffer of at least 20 bytes; returns where they start.
inline char* FormatInteger(int64_t value, char* end) {
  char* p = end;
  uint64_t magnitude = value < 0 ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
  do {
    *--p = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0);
  if (value < 0) *--p = '-';
  return p;
}

// Integers as decimal text, "-" when negative.
inline std::string IntegerText(int64_t value) {
  char digits[24];
  char* start = FormatInteger(value, digits + sizeof digits);
  return std::string(start, static_cast<size_t>(digits + sizeof digits - start));
}
// Flags as "1" and "0".
inline std::string FlagText(bool value) { return value ? "1" : "0"; }

// Replaces the contents of a text, keeping its capacity; cheaper than assign on the
// statement path, where the same texts are refilled for every statement.
inline void SetText(std::string& text, std::string_view value) {
  text.clear();
  text.append(value.data(), value.size());
}

// The same for texts that often stay as they were (command words): nothing is
// copied when they already hold the value.
inline void SetTextIfChanged(std::string& text, std::string_view value) {
  if (std::string_view(text) != value) SetText(text, value);
}

// Writes an integer's decimal text into `text`, keeping its capacity.
inline void SetIntegerText(std::string& text, int64_t value) {
  char digits[24];
  char* start = FormatInteger(value, digits + sizeof digits);
  SetText(text, std::string_view(start, static_cast<size_t>(digits + sizeof digits - start)));
}

}  // namespace lang
