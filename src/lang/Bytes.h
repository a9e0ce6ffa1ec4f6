// The byte codes of a compiled script line, in one place.
// A compiled statement is: [& target =] word {0x8E word} 0x8F [param {0x8E param}] 0x90.
// Nested segments (0x0E ... 0x0F) stand for the result of what they enclose.
#pragma once

namespace lang::bytes {

//                                   value    meaning
inline constexpr char kWordSep     = '\x8E'; // separates command words, and parameters
inline constexpr char kParamOpen   = '\x8F'; // ends the command words; also "(" in arithmetic
inline constexpr char kParamClose  = '\x90'; // last byte of every statement; also ")"
inline constexpr char kSegOpen     = '\x0E'; // starts a nested segment
inline constexpr char kSegClose    = '\x0F'; // ends a nested segment
inline constexpr char kCondition   = '\x10'; // first byte of a segment that is a condition
inline constexpr char kNotEqual    = '\x01'; // comparison codes inside a condition
inline constexpr char kLess        = '\x02';
inline constexpr char kGreater     = '\x03';
inline constexpr char kEqual       = '\x04';
inline constexpr char kLessEq      = '\x05';
inline constexpr char kGreaterEq   = '\x06';
inline constexpr char kAnd         = '\x08'; // connectors, applied left to right
inline constexpr char kOr          = '\x09';
inline constexpr char kPlainWord   = '\x0B'; // compiler-internal marker of a plain word
inline constexpr char kLiteralQuote = '\x0C'; // in source: becomes a double quote

// The five bytes that separate the fields of an error report.
inline constexpr char kErrorSep[] = "\x5E\xA8\x7E\x5E\x7E";

}  // namespace lang::bytes
