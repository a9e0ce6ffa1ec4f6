// Result texts of statements: a text owned by the caller, or nothing.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace lang {

using Result = std::optional<std::string>;

// Integers as decimal text, "-" when negative.
inline std::string IntegerText(int64_t value) { return std::to_string(value); }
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
  char* end = digits + sizeof digits;
  char* p = end;
  uint64_t magnitude = value < 0 ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
  do {
    *--p = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0);
  if (value < 0) *--p = '-';
  SetText(text, std::string_view(p, static_cast<size_t>(end - p)));
}

}  // namespace lang
