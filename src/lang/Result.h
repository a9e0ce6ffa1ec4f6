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

}  // namespace lang
