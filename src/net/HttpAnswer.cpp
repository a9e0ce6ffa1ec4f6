// The head of an HTTP answer, line by line (see HttpAnswer.h).
#include "net/HttpAnswer.h"

namespace net {

namespace {

bool EqualNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    // Only ASCII letters are folded; every other byte must match exactly.
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

std::string_view Trim(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r' || text.back() == '\n'))
    text.remove_suffix(1);
  return text;
}

std::string_view WithoutLineEnd(std::string_view line) {
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
  return line;
}

}  // namespace

int ParseStatusLine(std::string_view line) {
  line = WithoutLineEnd(line);
  // Only the HTTP/ prefix is checked, not the version, so "HTTP/2 200" gives 200.
  if (line.substr(0, 5) != "HTTP/") return 0;
  size_t blank = line.find(' ');
  if (blank == std::string_view::npos) return 0;
  std::string_view rest = line.substr(blank + 1);
  while (!rest.empty() && rest.front() == ' ') rest.remove_prefix(1);
  if (rest.size() < 3) return 0;
  int code = 0;
  for (int i = 0; i < 3; ++i) {
    char c = rest[static_cast<size_t>(i)];
    if (c < '0' || c > '9') return 0;
    code = code * 10 + (c - '0');
  }
  // The code must be exactly three digits: "HTTP/1.1 2000 X" fails here, and "HTTP/1.1 099 X"
  // fails the check below.
  if (rest.size() > 3 && rest[3] != ' ') return 0;
  return code >= 100 ? code : 0;
}

std::optional<uint64_t> ParseContentLength(std::string_view value) {
  value = Trim(value);
  // At most 19 digits keeps the number under 10^19, which fits in uint64_t, so the loop cannot
  // overflow.
  if (value.empty() || value.size() > 19) return std::nullopt;
  uint64_t number = 0;
  for (char c : value) {
    if (c < '0' || c > '9') return std::nullopt;
    number = number * 10 + static_cast<uint64_t>(c - '0');
  }
  return number;
}

HttpHead::Step HttpHead::AddLine(std::string_view line) {
  std::string_view text = WithoutLineEnd(line);
  // A status line discards the previous head: after "HTTP/1.1 100 Continue" and its blank line,
  // "HTTP/1.1 200 OK" starts over.
  if (text.substr(0, 5) == "HTTP/") {
    raw_.clear();
    complete_ = false;
    status_ = ParseStatusLine(text);
  } else if (complete_) {
    return Step::Complete;  // trailers after the head: not part of it
  }
  if (text.empty()) {
    if (raw_.empty()) return Step::More;  // stray blank line before any status line
    raw_ += "\r\n";
    complete_ = true;
    return Step::Complete;
  }
  // A line that would take raw_ past kMaxBytes, its CR LF included, is refused and not stored.
  if (raw_.size() + text.size() + 2 > kMaxBytes) return Step::Refused;
  raw_.append(text);
  raw_ += "\r\n";
  return Step::More;
}

std::optional<std::string> HttpHead::Field(std::string_view name) const {
  std::string_view rest = raw_;
  size_t first = rest.find("\r\n");
  if (first == std::string_view::npos) return std::nullopt;
  // The status line is never matched as a field.
  rest.remove_prefix(first + 2);  // past the status line
  while (!rest.empty()) {
    size_t end = rest.find("\r\n");
    std::string_view line = rest.substr(0, end);
    rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 2);
    size_t colon = line.find(':');
    // A line without a colon is skipped; it does not end the search.
    if (colon == std::string_view::npos) continue;
    if (EqualNoCase(Trim(line.substr(0, colon)), name)) return std::string(Trim(line.substr(colon + 1)));
  }
  return std::nullopt;
}

bool HttpHead::Interim(bool followRedirects) const {
  if (status_ >= 100 && status_ < 200) return true;
  if (!followRedirects) return false;
  bool redirect = status_ == 301 || status_ == 302 || status_ == 303 || status_ == 307 || status_ == 308;
  // A redirect without a Location is the final answer, as there is nowhere to go.
  return redirect && Field("Location").has_value();
}

}  // namespace net
