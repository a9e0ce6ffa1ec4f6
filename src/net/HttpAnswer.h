// Reading the head of an HTTP answer as it arrives, one line at a time: the status
// line, the header fields and the end of the head. The bytes come from the network,
// so every line is hostile: lengths are bounded, nothing is trusted to be well formed.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace net {

// The head of one answer. Invariant: `raw` holds the status line and every header
// line received so far, each ending in CR LF; once `complete`, a final CR LF too.
class HttpHead {
 public:
  // A head longer than this is refused (the answer is then a failure).
  static constexpr size_t kMaxBytes = 256 * 1024;

  enum class Step { More, Complete, Refused };

  // Takes one line as received (with or without its CR LF). A status line starts a
  // new head, so the heads of 1xx answers and of redirects are replaced by the next.
  Step AddLine(std::string_view line);

  bool complete() const { return complete_; }
  // The status code, or 0 when the status line was missing or malformed.
  int status() const { return status_; }
  const std::string& raw() const { return raw_; }

  // The value of the first header named `name` (compared without case), with the
  // blanks around it removed; nothing when there is no such header.
  std::optional<std::string> Field(std::string_view name) const;

  // An answer the transfer goes past: 1xx, or a redirect with a Location when
  // redirects are followed.
  bool Interim(bool followRedirects) const;

 private:
  std::string raw_;
  int status_ = 0;
  bool complete_ = false;
};

// The status code of an HTTP status line ("HTTP/1.1 404 Not Found" gives 404), or 0.
int ParseStatusLine(std::string_view line);

// A Content-Length value as a number; nothing when it is not a plain decimal that fits.
std::optional<uint64_t> ParseContentLength(std::string_view value);

}  // namespace net
