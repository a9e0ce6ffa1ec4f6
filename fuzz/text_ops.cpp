// Fuzzes the byte-text operations of the "str" command (search, group-skipping
// search, replace, line breaks, word wrap) with arbitrary texts, checking their
// results against simple invariants and a plain reference search.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "lang/TextOps.h"

namespace {

// Aborting on a broken check makes libFuzzer keep the input as a crash.
void Check(bool condition) {
  if (!condition) std::abort();
}

// Texts of different lengths never match; otherwise each byte pair is compared after LowerAscii.
bool EqualFolded(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (lang::LowerAscii(static_cast<unsigned char>(a[i])) != lang::LowerAscii(static_cast<unsigned char>(b[i])))
      return false;
  return true;
}

// A plain scan from start, kept for checking FindText. An empty pattern gives npos. A start past
// the end makes the loop run zero times. For example, text "aXa", pattern "a", start 1: i=1 gives
// "X", i=2 gives "a", so the result is 2.
size_t ReferenceFind(std::string_view text, std::string_view pattern, size_t start, bool caseSensitive) {
  if (pattern.empty()) return std::string_view::npos;
  for (size_t i = start; i + pattern.size() <= text.size(); ++i) {
    const std::string_view here = text.substr(i, pattern.size());
    if (caseSensitive ? here == pattern : EqualFolded(here, pattern)) return i;
  }
  return std::string_view::npos;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The first three bytes are controls, so at least one byte of text is left.
  if (size < 4) return 0;
  const uint8_t groupsBits = data[0];
  const uint8_t options = data[1];
  const std::string_view input(reinterpret_cast<const char*>(data) + 3, size - 3);
  // cut splits the rest into text and pattern, with the pattern at most 8 bytes. For example, 10
  // bytes with data[2]=13: 13 % 11 = 2, so text is bytes 0-1 and the pattern is bytes 2-9.
  const size_t cut = data[2] % (input.size() + 1);
  const std::string_view text = input.substr(0, cut);
  const std::string_view pattern = input.substr(cut, 8);
  const bool caseSensitive = options & 1;
  // start runs from 0 to text.size()+1, so one start past the end is also tried.
  const size_t start = (options >> 1) % (text.size() + 2);

  const size_t found = lang::FindText(text, pattern, start, caseSensitive);
  Check(found == ReferenceFind(text, pattern, start, caseSensitive));

  lang::SkippedGroups groups;
  groups.doubleQuotes = groupsBits & 1;
  groups.singleQuotes = groupsBits & 2;
  groups.parentheses = groupsBits & 4;
  groups.braces = groupsBits & 8;
  groups.brackets = groupsBits & 16;
  groups.angles = groupsBits & 32;
  if (!pattern.empty()) {
    const int64_t at = lang::FindOutsideGroups(text, pattern, caseSensitive, start, groups);
    // Results are -1 or lie within plus or minus the text's length.
    Check(at == -1 || (at >= -static_cast<int64_t>(text.size()) && at <= static_cast<int64_t>(text.size())));
    // Only positions from start on, other than 0, are checked to hold the pattern.
    if (at >= static_cast<int64_t>(start) && at != 0) {
      const std::string_view here = text.substr(static_cast<size_t>(at), pattern.size());
      Check(caseSensitive ? here == pattern : EqualFolded(here, pattern));
    }
    // Skipping nothing is the plain search.
    if (groupsBits % 64 == 0 && start <= text.size()) {
      const int64_t plain = lang::FindOutsideGroups(text, pattern, caseSensitive, start, lang::SkippedGroups{});
      Check(plain == (found == std::string_view::npos ? -1 : static_cast<int64_t>(found)));
    }
  }

  const std::string replaced = lang::ReplaceText(text, pattern, "<>", caseSensitive, options & 2);
  // If the pattern never occurs, the text must come back unchanged.
  Check(lang::FindText(text, pattern, 0, caseSensitive) != std::string_view::npos || replaced == text);

  const std::string adjusted = lang::AdjustLineBreaks(text);
  // Adjusting a second time must change nothing.
  Check(lang::AdjustLineBreaks(adjusted) == adjusted);

  // The width ranges from -5 to 34, so zero and negative widths are exercised.
  const std::string wrapped = lang::WrapText(text, pattern, static_cast<int64_t>(options % 40) - 5);
  Check(wrapped.size() >= text.size());
  if (pattern.empty()) Check(wrapped == text);
  return 0;
}
