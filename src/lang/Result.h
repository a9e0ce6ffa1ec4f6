// Result texts of statements: a text owned by the caller, or nothing.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "lang/Decimal.h"

namespace lang {

using Result = std::optional<std::string>;

// The decimal digits of an integer, "-" when negative, written backwards ending at
// `end` (at most 20 bytes); returns where they start.
inline char* FormatInteger(int64_t value, char* end) {
  static constexpr char kPairs[] =
      "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
      "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
      "8081828384858687888990919293949596979899";
  char* p = end;
  uint64_t magnitude = value < 0 ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
  while (magnitude > UINT32_MAX) {
    *--p = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
  }
  // The common case in 32-bit steps of two digits.
  uint32_t small = static_cast<uint32_t>(magnitude);
  while (small >= 100) {
    const uint32_t pair = (small % 100) * 2;
    small /= 100;
    *--p = kPairs[pair + 1];
    *--p = kPairs[pair];
  }
  if (small >= 10) {
    *--p = kPairs[small * 2 + 1];
    *--p = kPairs[small * 2];
  } else {
    *--p = static_cast<char>('0' + small);
  }
  if (value < 0) *--p = '-';
  return p;
}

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

// Integers beyond 32-bit magnitudes, kept out of line so that the common case
// below stays small.
[[gnu::noinline]] inline void SetWideIntegerText(std::string& text, int64_t value) {
  char digits[24];
  char* start = FormatInteger(value, digits + sizeof digits);
  SetText(text, std::string_view(start, static_cast<size_t>(digits + sizeof digits - start)));
}

// Writes an integer's decimal text into `text`, keeping its capacity. Magnitudes
// below 2^32 (at most 11 bytes with the sign) are written in place, so a text that
// keeps its length (a loop counter) is neither resized nor copied.
inline void SetIntegerText(std::string& text, int64_t value) {
  const uint64_t magnitude = value < 0 ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
  if (magnitude > UINT32_MAX) {
    SetWideIntegerText(text, value);
    return;
  }
  const size_t length = decimal::DigitCount(static_cast<uint32_t>(magnitude)) + (value < 0 ? 1 : 0);
  if (text.size() != length) text.resize(length);
  FormatInteger(value, text.data() + length);
}

// Integers as decimal text, "-" when negative. The text starts at the longest length
// of the in-place case, so that case only shortens it (no copy, no allocation).
inline std::string IntegerText(int64_t value) {
  std::string text("-4294967295", 11);
  SetIntegerText(text, value);
  return text;
}

// The same as a result, built inside it: converting a text into a result moves it,
// and moving a short text copies its bytes.
inline Result IntegerResult(int64_t value) {
  Result result(std::in_place, "-4294967295", 11);
  SetIntegerText(*result, value);
  return result;
}

// Flags as "1" and "0".
inline std::string FlagText(bool value) { return value ? "1" : "0"; }

}  // namespace lang
