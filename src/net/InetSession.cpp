// The inet command's state (see InetSession.h).
#include "net/InetSession.h"

namespace net {

std::string ServerConnection::Origin(bool https) const {
  return std::string(https ? "https://" : "http://") + host + ":" + std::to_string(port);
}

CurlDriver& InetState::driver() {
  // Made with the default drive, unlike the FTP client's polled driver.
  if (!driver_) driver_ = std::make_unique<CurlDriver>();
  return *driver_;
}

std::shared_ptr<Transfer> InetState::Begin(TransferRequest what) {
  // Only one request lives at a time: the previous one is cancelled before the new one starts.
  DropRequest();
  auto transfer = std::make_shared<Transfer>(std::move(what), limits);
  driver().Start(transfer);
  request = transfer;
  return transfer;
}

void InetState::DropRequest() {
  if (request) request->Cancel();
  request.reset();
}

void InetState::EndRequest() {
  DropRequest();
  response.reset();
}

void InetState::CloseAll() {
  EndRequest();
  server.reset();
  open = false;
}

InetState::~InetState() {
  // The request is released before the driver, whereas the default member order would destroy
  // driver_ first.
  request.reset();
  driver_.reset();
}

InetState& Inet(lang::Engine& engine) { return engine.State<InetState>(); }

std::optional<std::pair<std::string, int>> SplitHostPort(const std::string& text, int fallback) {
  if (text.empty()) return std::nullopt;
  std::string host = text;
  int port = fallback;
  size_t colon = std::string::npos;
  if (text.front() == '[') {
    size_t close = text.find(']');
    if (close == std::string::npos) return std::nullopt;
    // Brackets stay in the host, as a URL needs them around an IPv6 address: "[::1]:8080" gives
    // "[::1]" and 8080, and "[::1]x" gives nothing.
    host = text.substr(0, close + 1);
    if (close + 1 < text.size()) {
      if (text[close + 1] != ':') return std::nullopt;
      colon = close + 1;
    }
  } else if (text.find(':') != std::string::npos) {
    colon = text.find(':');
    if (text.find(':', colon + 1) != std::string::npos) return std::nullopt;  // a bare IPv6 address needs brackets
    host = text.substr(0, colon);
  }
  if (colon != std::string::npos) {
    std::string digits = text.substr(colon + 1);
    // Five digits at most keeps the number within int; the range 1 to 65535 is checked next, so
    // "h:" and "h:99999" both fail.
    if (digits.empty() || digits.size() > 5) return std::nullopt;
    port = 0;
    for (char c : digits) {
      if (c < '0' || c > '9') return std::nullopt;
      port = port * 10 + (c - '0');
    }
    if (port < 1 || port > 65535) return std::nullopt;
  }
  // A host name or address: no characters that would change the URL built from it.
  for (char c : host)
    if (static_cast<unsigned char>(c) <= ' ' || c == '/' || c == '?' || c == '#' || c == '@' || c == '\\')
      return std::nullopt;
  // An empty host, as in ":80", or empty brackets are refused.
  if (host.empty() || host == "[]") return std::nullopt;
  return std::make_pair(host, port);
}

}  // namespace net
