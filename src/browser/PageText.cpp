// Page access text rules (see PageText.h).
#include "browser/PageText.h"

#include <cctype>

namespace browser {

namespace {

std::string Lower(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return lower;
}

}  // namespace

std::string SelectionText(std::string_view text) {
  // Every CR goes (a CR LF pair ends a line with its LF); an LF that follows
  // another adds nothing, so the empty line between them disappears.
  std::string lines;
  lines.reserve(text.size());
  for (char c : text) {
    if (c == '\r') continue;
    if (c == '\n' && !lines.empty() && lines.back() == '\n') continue;
    lines += c;
  }
  return lines;
}

std::string_view FieldTag(std::string_view type) {
  const std::string lower = Lower(type);
  if (lower == "textarea") return "textarea";
  if (lower == "text" || lower == "password" || lower == "radio" || lower == "checkbox") return "input";
  if (lower == "select") return "select";
  return {};
}

}  // namespace browser
