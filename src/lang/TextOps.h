// Byte-text operations behind the "str" command. Texts are bytes of a single-byte
// code page: case folding and trimming look at ASCII only.
#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace lang {

inline constexpr unsigned char LowerAscii(unsigned char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<unsigned char>(c + 32) : c;
}
inline constexpr unsigned char UpperAscii(unsigned char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<unsigned char>(c - 32) : c;
}

// The text with A-Z made a-z; every other byte stays as it is.
inline std::string AsciiLower(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) c = static_cast<char>(LowerAscii(static_cast<unsigned char>(c)));
  return lower;
}

// The text without leading and trailing bytes <= 32.
std::string_view TrimControl(std::string_view text);

// Position of the first occurrence of pattern at or after start, ASCII case folded
// unless caseSensitive; npos when absent or when pattern is empty.
size_t FindText(std::string_view text, std::string_view pattern, size_t start, bool caseSensitive);

// text with oldText replaced by replacement (every occurrence, or only the first).
// An empty oldText leaves the text unchanged. Nothing when the result would be
// longer than maxBytes (replacing grows a text by up to the replacement's length
// for each of its bytes).
std::optional<std::string> ReplaceText(std::string_view text, std::string_view oldText,
                                       std::string_view replacement, bool caseSensitive, bool all,
                                       size_t maxBytes = SIZE_MAX);

// Every line break (CR, LF, LF CR, CR LF) becomes CR LF.
std::string AdjustLineBreaks(std::string_view text);

// Word wrap to at most width columns where possible: a line is broken after the
// last blank, ",", "-" or "." that fits (or, when none fits, after the first one
// that follows), never inside single or double quotes; further break characters
// right after the break point stay on the line. breakText is inserted at every
// break; an occurrence of it already in the text starts a new line count. Nothing
// when the result would be longer than maxBytes.
std::optional<std::string> WrapText(std::string_view text, std::string_view breakText, int64_t width,
                                    size_t maxBytes = SIZE_MAX);

// Groups a search may skip: quoted texts and bracketed texts.
struct SkippedGroups {
  bool doubleQuotes = false;
  bool singleQuotes = false;
  bool parentheses = false;  // ( ), nesting counted
  bool braces = false;       // { }, nesting counted
  bool brackets = false;     // [ ], nesting counted
  bool angles = false;       // < >, no nesting
};

// Search that skips the enabled groups. Returns the position found, -1 when the
// pattern does not occur, or minus the position of a structural problem: the
// opening character of a group that is never closed, a closing bracket without
// its opening one, or a "<" inside an angle group.
int64_t FindOutsideGroups(std::string_view text, std::string_view pattern, bool caseSensitive,
                          size_t start, const SkippedGroups& groups);

}  // namespace lang
