// The passes of the script compiler. Every pass is linear in the length of its
// input (a few precomputed tables instead of rescans), so lines of any length and
// any nesting compile without recursion.
#include "lang/CompilerSteps.h"

#include <array>
#include <cstdint>
#include <vector>

#include "lang/Bytes.h"
#include "lang/Compiler.h"

namespace lang::compiler {
namespace {

constexpr size_t kNone = std::string_view::npos;

bool IsLower(char c) { return c >= 'a' && c <= 'z'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsLetterOrDigit(char c) { return IsLower(c) || (c >= 'A' && c <= 'Z') || IsDigit(c); }

// Bytes that may continue a word, so a letter after them starts no new word.
bool ContinuesWord(char c) {
  return IsLetterOrDigit(c) || c == '.' || c == '_' || c == '&' || c == '@' || c == ':' ||
         c == bytes::kSegOpen || c == bytes::kPlainWord;
}

// Bytes of a word after its first one.
bool IsWordByte(char c) {
  return IsLower(c) || IsDigit(c) || c == '.' || c == '_' || c == '&' || c == '@' || c == ':';
}

// Bytes of a variable name.
bool IsNameByte(char c) {
  return IsLower(c) || IsDigit(c) || c == '_' || c == ':' || c == '@' || c == '[' || c == ']' ||
         c == '&';
}

bool IsOperator(char c) { return c == '+' || c == '-' || c == '*' || c == '/'; }

// True when some open reference is inside its index brackets.
bool HasOpenIndex(const std::vector<int>& open) {
  for (int depth : open)
    if (depth > 0) return true;
  return false;
}

bool IsOpener(char c) { return c == bytes::kParamOpen || c == bytes::kSegOpen; }
bool IsCloser(char c) { return c == bytes::kParamClose || c == bytes::kSegClose; }

// For each opener outside quoted text, the position of its closer (kNone when it
// has none). Both kinds of opener and closer nest together.
std::vector<size_t> MatchGroups(std::string_view text, bool segmentsToo) {
  std::vector<size_t> partner(text.size(), kNone);
  std::vector<size_t> open;
  QuoteScan quotes;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    quotes.Feed(0, c);
    if (quotes.inside() || c == '"') continue;
    const bool opens = segmentsToo ? IsOpener(c) : c == bytes::kParamOpen;
    const bool closes = segmentsToo ? IsCloser(c) : c == bytes::kParamClose;
    if (opens) {
      open.push_back(i);
    } else if (closes && !open.empty()) {
      partner[open.back()] = i;
      open.pop_back();
    }
  }
  return partner;
}

// The operator texts of a condition, replaced in this order.
struct OperatorRow {
  std::string_view text;
  char code;
};
constexpr std::array<OperatorRow, 10> kOperators{{
    {"<=", bytes::kLessEq},
    {">=", bytes::kGreaterEq},
    {"<>", bytes::kNotEqual},
    {"!=", bytes::kNotEqual},
    {"<", bytes::kLess},
    {">", bytes::kGreater},
    {"&&", bytes::kAnd},
    {"||", bytes::kOr},
    {"==", bytes::kEqual},
    {"=", bytes::kEqual},
}};

// Replaces the operator texts outside quoted text, one pass per row. When
// `inCondition` is given, only bytes it flags are replaced, and it is kept in step.
void ReplaceOperators(std::string& text, std::vector<bool>* inCondition) {
  for (const OperatorRow& row : kOperators) {
    std::string out;
    std::vector<bool> flags;
    out.reserve(text.size());
    if (inCondition) flags.reserve(text.size());
    QuoteScan quotes;
    for (size_t i = 0; i < text.size();) {
      const char c = text[i];
      quotes.Feed(0, c);
      bool match = !quotes.inside() && c != '"' && text.compare(i, row.text.size(), row.text) == 0;
      if (match && inCondition) {
        for (size_t k = 0; k < row.text.size(); ++k) match = match && (*inCondition)[i + k];
      }
      if (match) {
        out += row.code;
        if (inCondition) flags.push_back(true);
        i += row.text.size();
      } else {
        out += c;
        if (inCondition) flags.push_back((*inCondition)[i]);
        ++i;
      }
    }
    text.swap(out);
    if (inCondition) inCondition->swap(flags);
  }
}

}  // namespace

std::string_view StripComment(std::string_view line) {
  QuoteScan quotes;
  for (size_t i = 0; i + 1 < line.size(); ++i) {
    quotes.Feed(0, line[i]);
    if (!quotes.inside() && line[i] == '/' && line[i + 1] == '/') return line.substr(0, i);
  }
  return line;
}

int CheckQuotesAndParentheses(std::string_view line) {
  QuoteScan quotes;
  long depth = 0;
  bool negative = false;
  for (char c : line) {
    quotes.Feed(0, c);
    if (quotes.inside() || c == '"') continue;
    if (c == '(') ++depth;
    if (c == ')' && --depth < 0) negative = true;
  }
  if (quotes.inside()) return kUnclosedQuote;
  // A ")" before its "(" is as unbalanced as a missing one.
  if (depth != 0 || negative) return kUnbalanced;
  return 0;
}

std::string Normalise(std::string_view line) {
  std::string out;
  out.reserve(line.size());
  QuoteScan quotes;
  for (char c : line) {
    quotes.Feed(0, c);
    if (quotes.inside() || c == '"') {
      out += c;
    } else if (c == ' ' || c == '\b') {
      continue;
    } else if (c >= 'A' && c <= 'Z') {
      out += static_cast<char>(c - 'A' + 'a');
    } else if (c == '(') {
      out += bytes::kParamOpen;
    } else if (c == ')') {
      out += bytes::kParamClose;
    } else {
      out += c;
    }
  }
  return out;
}

std::string ReplaceConstants(std::string_view line) {
  // The placeholder 0x01 stands for null and is dropped at the end, with any
  // other 0x01 byte of the line.
  struct Constant {
    std::string_view word;
    char value;
  };
  static constexpr std::array<Constant, 3> kConstants{{{"false", '0'}, {"true", '1'}, {"null", '\x01'}}};
  std::string out;
  out.reserve(line.size());
  QuoteScan quotes(true);
  for (size_t i = 0; i < line.size(); ++i) {
    const char c = line[i];
    quotes.Feed(i ? line[i - 1] : 0, c);
    if (quotes.inside() || c == '"') {
      out += c;
      continue;
    }
    if (c == '&' && i + 1 < line.size() && line[i + 1] == '&') {
      out += bytes::kAnd;
      ++i;
      continue;
    }
    bool replaced = false;
    // "_" counts as part of a word too: null_count and is_true are names, not constants.
    if (i > 0 && IsLower(c) && !IsLetterOrDigit(line[i - 1]) && line[i - 1] != '_') {
      for (const Constant& constant : kConstants) {
        const size_t end = i + constant.word.size();
        if (line.compare(i, constant.word.size(), constant.word) != 0) continue;
        if (end < line.size() && (IsLetterOrDigit(line[end]) || line[end] == '_')) continue;
        out += constant.value;
        i = end - 1;
        replaced = true;
        break;
      }
    }
    if (!replaced) out += c;
  }
  std::erase(out, '\x01');
  return out;
}

std::string EncloseCommands(std::string_view parameter) {
  // One pass finds every word; since a marker is only ever put before a word's
  // first byte, this is the same as rescanning until no new command is found.
  const size_t n = parameter.size();
  const std::vector<size_t> partner = MatchGroups(parameter, false);
  std::vector<char> markBefore(n, 0);
  std::vector<uint32_t> closersBefore(n + 1, 0);
  QuoteScan quotes;
  for (size_t i = 0; i < n; ++i) {
    const char c = parameter[i];
    quotes.Feed(0, c);
    if (quotes.inside() || c == '"') continue;
    if (!IsLower(c) && c != '?') continue;
    if (i > 0 && ContinuesWord(parameter[i - 1])) continue;
    size_t end = i + 1;
    // A word may hold a negative number right after a dot, as image addresses do (draw.-1.width).
    while (end < n && (IsWordByte(parameter[end]) || (parameter[end] == '-' && parameter[end - 1] == '.'))) ++end;
    if (end < n && parameter[end] == bytes::kParamOpen) {
      markBefore[i] = bytes::kSegOpen;
      const size_t closer = partner[end];
      ++closersBefore[closer == kNone ? n : closer + 1];
    } else {
      markBefore[i] = bytes::kPlainWord;
    }
    i = end - 1;
  }
  std::string out;
  out.reserve(n + 8);
  for (size_t i = 0; i <= n; ++i) {
    out.append(closersBefore[i], bytes::kSegClose);
    if (i == n) break;
    if (markBefore[i]) out += markBefore[i];
    out += parameter[i];
  }
  return out;
}

std::string CompileCondition(std::string_view parameter) {
  std::string text(parameter);
  text += bytes::kSegClose;
  ReplaceOperators(text, nullptr);
  return std::string{bytes::kSegOpen, bytes::kCondition} + text;
}

std::string MarkVariables(std::string_view piece) {
  // Each open reference keeps its bracket depth; a reference opened after "[" (or
  // after another reference inside brackets) nests inside the one before it.
  std::string out;
  out.reserve(piece.size() + 8);
  std::vector<int> open;
  auto openReference = [&] {
    out += bytes::kSegOpen;
    out += '&';
    open.push_back(0);
  };
  auto closeReference = [&] {
    out += bytes::kSegClose;
    open.pop_back();
  };
  QuoteScan quotes(true);
  size_t i = 0;
  while (i < piece.size()) {
    const char c = piece[i];
    if (open.empty()) {
      if (!quotes.inside() && c == '&' && i + 1 < piece.size() && IsNameByte(piece[i + 1])) {
        openReference();
      } else {
        quotes.Feed(i ? piece[i - 1] : 0, c);
        out += c;
      }
      ++i;
    } else if (c == '[') {
      out += c;
      ++open.back();
      ++i;
      if (i < piece.size() && piece[i] == '&') {
        openReference();
        ++i;
      }
    } else if (c == ']') {
      if (open.back() == 0) {
        closeReference();  // the "]" belongs to an enclosing name, or stays outside
      } else {
        out += c;
        --open.back();
        ++i;
      }
    } else if (c == '&') {
      if (open.back() == 0) closeReference();
      if (open.empty()) continue;  // a new reference side by side, at the top
      openReference();
      ++i;
    } else if (IsNameByte(c)) {
      out += c;
      ++i;
    } else if (IsOperator(c) && HasOpenIndex(open)) {
      // Arithmetic inside an index (&a[&i+1]): close the references nested in the
      // index and go on with the index text.
      while (open.back() == 0) closeReference();
      out += c;
      ++i;
    } else {
      while (!open.empty()) closeReference();
    }
  }
  while (!open.empty()) closeReference();
  return out;
}

std::string SeparateWords(std::string_view line) {
  std::string out(line);
  QuoteScan quotes;
  for (size_t i = 0; i < out.size(); ++i) {
    quotes.Feed(0, out[i]);
    if (i > 0 && !quotes.inside() && (out[i] == '.' || out[i] == ',')) out[i] = bytes::kWordSep;
  }
  return out;
}

std::string CompileChoices(std::string_view line) {
  const size_t n = line.size();
  const std::vector<size_t> partner = MatchGroups(line, true);
  // Each first argument is a range [start, end); ranges nest or are disjoint.
  std::vector<int> depthChange(n + 1, 0);
  std::vector<bool> startsRange(n + 1, false);
  std::vector<uint32_t> rangesEnding(n + 1, 0);
  bool any = false;
  QuoteScan quotes;
  for (size_t i = 0; i + 1 < n; ++i) {
    quotes.Feed(0, line[i]);
    if (quotes.inside() || line[i] != '?' || line[i + 1] != bytes::kParamOpen) continue;
    const size_t start = i + 2;
    if (start + 1 < n && line[start] == bytes::kSegOpen && line[start + 1] == bytes::kCondition)
      continue;
    // The argument ends at the first separator at its own depth or at the closer;
    // groups inside it are stepped over whole.
    size_t end = start;
    QuoteScan argumentQuotes;
    while (end < n) {
      const char c = line[end];
      argumentQuotes.Feed(0, c);
      if (argumentQuotes.inside() || c == '"') {
        ++end;
      } else if (IsOpener(c)) {
        end = partner[end] == kNone ? n : partner[end] + 1;
      } else if (IsCloser(c) || c == bytes::kWordSep) {
        break;
      } else {
        ++end;
      }
    }
    startsRange[start] = true;
    ++depthChange[start];
    --depthChange[end];
    ++rangesEnding[end];
    any = true;
  }
  if (!any) return std::string(line);

  std::string out;
  std::vector<bool> inCondition;
  out.reserve(n + 16);
  inCondition.reserve(n + 16);
  auto emit = [&](char c, bool flag) {
    out += c;
    inCondition.push_back(flag);
  };
  int depth = 0;
  for (size_t i = 0; i <= n; ++i) {
    const bool startsHere = startsRange[i];
    uint32_t ending = rangesEnding[i];
    // An empty argument starts and ends here: it closes after it opens.
    const bool emptyHere = startsHere && ending > 0 && (i >= n || line[i] == bytes::kWordSep ||
                                                       IsCloser(line[i]));
    if (emptyHere) --ending;
    out.append(ending, bytes::kSegClose);
    inCondition.resize(out.size(), false);
    if (startsHere) {
      emit(bytes::kSegOpen, true);
      emit(bytes::kCondition, true);
      if (emptyHere) emit(bytes::kSegClose, true);
    }
    depth += depthChange[i];
    if (i < n) emit(line[i], depth > 0);
  }
  ReplaceOperators(out, &inCondition);
  return out;
}

std::string Finish(std::string_view line) {
  std::string out;
  out.reserve(line.size());
  for (char c : line) {
    if (c == '"' || c == bytes::kPlainWord) continue;
    out += c == bytes::kLiteralQuote ? '"' : c;
  }
  return out;
}

}  // namespace lang::compiler
