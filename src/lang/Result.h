// Result texts of statements: a text owned by the caller, or nothing.
#pragma once
#include <cstdint>
#include <optional>
#include <string>

namespace lang {

using Result = std::optional<std::string>;

// Integers as decimal text, "-" when negative.
inline std::string IntegerText(int64_t value) { return std::to_string(value); }
// Flags as "1" and "0".
inline std::string FlagText(bool value) { return value ? "1" : "0"; }

}  // namespace lang
