// Command-link and mail-link text rules (see CommandLinks.h).
#include "browser/CommandLinks.h"

#include <cctype>

namespace browser {

namespace {

// Only the text is lower-cased, so the prefix must be given in lower case.
bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(text[i])) != prefix[i]) return false;
  return true;
}

}  // namespace

bool IsCommandLink(std::string_view url) { return StartsWithNoCase(url, "qel:"); }

// "mailto:" is 7 characters, so the URL needs at least one more.
bool IsMailLink(std::string_view url) { return url.size() > 7 && StartsWithNoCase(url, "mailto:"); }

std::string LinkText(std::string_view url) {
  std::string text;
  // The first four characters are taken to be "qel:" and are skipped without a check.
  if (url.size() <= 4) return text;
  const std::string_view rest = url.substr(4);
  text.reserve(rest.size());
  for (size_t i = 0; i < rest.size(); ++i) {
    // substr stops at the end, so a "%" too near the end to make a full three characters stays as
    // it is. For example, "a%20b" gives "a b", while a trailing "%2" is kept.
    if (rest[i] == '%' && rest.substr(i, 3) == "%20") {
      text += ' ';
      i += 2;
    } else if (rest[i] == '%' && rest.substr(i, 3) == "%22") {
      text += '"';
      i += 2;
    } else {
      text += rest[i];
    }
  }
  return text;
}

LinkCall SplitLinkText(std::string_view linkText) {
  LinkCall call;
  // Without an "=", the whole text is the name and the argument stays empty. For example, " My Fn
  // =x y" gives "myfn" and "x y".
  const size_t equals = linkText.find('=');
  const std::string_view name = linkText.substr(0, equals);
  for (char c : name)
    if (c != ' ') call.function += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (equals != std::string_view::npos) call.argument = std::string(linkText.substr(equals + 1));
  return call;
}

std::string TrimStatusText(std::string_view text) {
  // Blank means any byte at or below space, or DEL, so text that is all blank becomes empty.
  auto blank = [](char c) { return static_cast<unsigned char>(c) <= ' ' || c == '\x7f'; };
  size_t begin = 0, end = text.size();
  while (begin < end && blank(text[begin])) ++begin;
  while (end > begin && blank(text[end - 1])) --end;
  return std::string(text.substr(begin, end - begin));
}

}  // namespace browser
