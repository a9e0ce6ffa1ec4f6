// Byte-text operations behind the "str" command: search, replace, line breaks,
// word wrap and the group-skipping search.
#include "lang/TextOps.h"

#include <cstring>
#include <vector>

namespace lang {
namespace {

constexpr size_t npos = std::string_view::npos;

bool EqualFolded(const char* a, const char* b, size_t n) {
  for (size_t i = 0; i < n; ++i) {
    if (LowerAscii(static_cast<unsigned char>(a[i])) != LowerAscii(static_cast<unsigned char>(b[i])))
      return false;
  }
  return true;
}

bool MatchesAt(std::string_view text, size_t at, std::string_view pattern, bool caseSensitive) {
  if (pattern.size() > text.size() - at) return false;
  if (caseSensitive) return std::memcmp(text.data() + at, pattern.data(), pattern.size()) == 0;
  return EqualFolded(text.data() + at, pattern.data(), pattern.size());
}

// Characters after which "wraptext" may break a line.
bool IsWrapBreak(char c) { return c == ' ' || c == ',' || c == '-' || c == '.'; }

}  // namespace

std::string_view TrimControl(std::string_view text) {
  size_t begin = 0;
  size_t end = text.size();
  while (begin < end && static_cast<unsigned char>(text[begin]) <= 32) ++begin;
  while (end > begin && static_cast<unsigned char>(text[end - 1]) <= 32) --end;
  return text.substr(begin, end - begin);
}

size_t FindText(std::string_view text, std::string_view pattern, size_t start, bool caseSensitive) {
  if (pattern.empty() || start > text.size() || pattern.size() > text.size() - start) return npos;
  if (caseSensitive) return text.find(pattern, start);

  const char* base = text.data();
  const size_t last = text.size() - pattern.size();  // last position where pattern fits
  const unsigned char lower = LowerAscii(static_cast<unsigned char>(pattern[0]));
  const unsigned char upper = UpperAscii(lower);
  const char* rest = pattern.data() + 1;
  const size_t restSize = pattern.size() - 1;
  if (lower == upper) {  // the first byte has no other case: let memchr find candidates
    for (size_t i = start; i <= last; ++i) {
      const void* hit = std::memchr(base + i, lower, last - i + 1);
      if (!hit) return npos;
      i = static_cast<size_t>(static_cast<const char*>(hit) - base);
      if (EqualFolded(base + i + 1, rest, restSize)) return i;
    }
    return npos;
  }
  for (size_t i = start; i <= last; ++i) {
    const unsigned char c = static_cast<unsigned char>(base[i]);
    if ((c == lower || c == upper) && EqualFolded(base + i + 1, rest, restSize)) return i;
  }
  return npos;
}

std::optional<std::string> ReplaceText(std::string_view text, std::string_view oldText,
                                       std::string_view replacement, bool caseSensitive, bool all,
                                       size_t maxBytes) {
  std::string out;
  out.reserve(text.size() < maxBytes ? text.size() : maxBytes);
  size_t done = 0;
  for (size_t hit; (hit = FindText(text, oldText, done, caseSensitive)) != npos;) {
    // What is written so far plus the rest of the text, which shrinks no further.
    if (out.size() + (hit - done) + replacement.size() + (text.size() - hit - oldText.size()) > maxBytes)
      return std::nullopt;
    out.append(text.substr(done, hit - done));
    out.append(replacement);
    done = hit + oldText.size();
    if (!all) break;
  }
  out.append(text.substr(done));
  return out;
}

std::string AdjustLineBreaks(std::string_view text) {
  std::string out;
  out.reserve(text.size() + text.size() / 16);
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c != '\r' && c != '\n') {
      out.push_back(c);
      continue;
    }
    // CR LF and LF CR are one break each; a lone CR or LF is one break too.
    const char partner = c == '\r' ? '\n' : '\r';
    if (i + 1 < text.size() && text[i + 1] == partner) ++i;
    out.append("\r\n");
  }
  return out;
}

std::optional<std::string> WrapText(std::string_view text, std::string_view breakText, int64_t width,
                                    size_t maxBytes) {
  if (text.size() > maxBytes) return std::nullopt;
  std::string out;
  out.reserve(text.size() + text.size() / 8 < maxBytes ? text.size() + text.size() / 8 : maxBytes);
  const size_t n = text.size();
  size_t lineStart = 0;
  size_t breakAfter = npos;  // last break character of the line, outside quotes
  char quote = 0;            // the open quote character, or 0
  size_t i = 0;
  while (i < n) {
    if (!breakText.empty() && text.compare(i, breakText.size(), breakText) == 0) {
      i += breakText.size();
      out.append(text.substr(lineStart, i - lineStart));
      lineStart = i;
      breakAfter = npos;
      continue;
    }
    const char c = text[i];
    if (quote != 0) {
      if (c == quote) quote = 0;
    } else if (IsWrapBreak(c)) {
      breakAfter = i;
    } else if (c == '"' || c == '\'') {
      quote = c;
    }
    ++i;
    if (quote != 0 || breakAfter == npos || static_cast<int64_t>(i - lineStart) <= width) continue;
    size_t end = breakAfter + 1;
    while (end < n && IsWrapBreak(text[end])) ++end;
    out.append(text.substr(lineStart, end - lineStart));
    if (end < n) out.append(breakText);
    // Each break adds its text; the rest of the text is still to come.
    if (out.size() + (n - end) > maxBytes) return std::nullopt;
    // No break character lies between breakAfter and i (it was the last one), and
    // the quote state at i is closed, so scanning simply goes on from here.
    lineStart = end;
    breakAfter = npos;
    if (end > i) i = end;
  }
  out.append(text.substr(lineStart));
  return out;
}

namespace {

// The closing character of an enabled group opened by c, or 0.
char CloserOf(char c, const SkippedGroups& g) {
  switch (c) {
    case '"': return g.doubleQuotes ? '"' : 0;
    case '\'': return g.singleQuotes ? '\'' : 0;
    case '(': return g.parentheses ? ')' : 0;
    case '{': return g.braces ? '}' : 0;
    case '[': return g.brackets ? ']' : 0;
    case '<': return g.angles ? '>' : 0;
    default: return 0;
  }
}

bool IsEnabledCloser(char c, const SkippedGroups& g) {
  return (c == ')' && g.parentheses) || (c == '}' && g.braces) || (c == ']' && g.brackets) ||
         (c == '>' && g.angles);
}

// Skips the group opened at text[open]. On success returns true with close set to
// the position of its closing character; otherwise problem is set.
bool SkipGroup(std::string_view text, size_t open, const SkippedGroups& g, size_t& close, size_t& problem) {
  std::vector<char> expected{CloserOf(text[open], g)};  // closers of the open groups, innermost last
  for (size_t i = open + 1; i < text.size(); ++i) {
    const char c = text[i];
    const char top = expected.back();
    if (top == '"' || top == '\'') {  // inside quotes only the closing quote counts
      const void* hit = std::memchr(text.data() + i, top, text.size() - i);
      if (!hit) break;
      i = static_cast<size_t>(static_cast<const char*>(hit) - text.data());
      expected.pop_back();
    } else if (c == top) {
      expected.pop_back();
    } else if (top == '>' && c == '<') {
      problem = i;
      return false;
    } else if (const char closer = CloserOf(c, g)) {
      expected.push_back(closer);
      continue;
    } else if (IsEnabledCloser(c, g)) {
      problem = i;
      return false;
    } else {
      continue;
    }
    if (expected.empty()) {
      close = i;
      return true;
    }
  }
  problem = open;
  return false;
}

}  // namespace

int64_t FindOutsideGroups(std::string_view text, std::string_view pattern, bool caseSensitive,
                          size_t start, const SkippedGroups& groups) {
  for (size_t i = start; i < text.size(); ++i) {
    if (MatchesAt(text, i, pattern, caseSensitive)) return static_cast<int64_t>(i);
    const char c = text[i];
    if (CloserOf(c, groups) != 0) {
      size_t close = 0, problem = 0;
      if (!SkipGroup(text, i, groups, close, problem)) return -static_cast<int64_t>(problem);
      i = close;
    } else if (IsEnabledCloser(c, groups)) {
      return -static_cast<int64_t>(i);
    }
  }
  return -1;
}

}  // namespace lang
