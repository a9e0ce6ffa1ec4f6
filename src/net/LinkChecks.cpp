// The network-state tests of the inet command on this system: interfaces that are
// up, the default route, a route to a destination, and a plain connection to the
// server of a URL.
#include <arpa/inet.h>
#include <curl/curl.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netdb.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <sstream>

#include "net/InetSession.h"

namespace net {

bool LanAlive() {
  ifaddrs* list = nullptr;
  if (getifaddrs(&list) != 0) return false;
  bool alive = false;
  for (ifaddrs* entry = list; entry && !alive; entry = entry->ifa_next) {
    if (!entry->ifa_addr) continue;
    int family = entry->ifa_addr->sa_family;
    if (family != AF_INET && family != AF_INET6) continue;
    unsigned flags = entry->ifa_flags;
    alive = (flags & IFF_UP) && (flags & IFF_RUNNING) && !(flags & IFF_LOOPBACK);
  }
  freeifaddrs(list);
  return alive;
}

bool InternetAlive() {
  // IPv4: a route with destination 0.0.0.0 and mask 0 (fields 2 and 8 of /proc/net/route).
  std::ifstream v4("/proc/net/route");
  std::string line;
  std::getline(v4, line);  // column names
  while (std::getline(v4, line)) {
    std::istringstream fields(line);
    std::string device, destination, gateway, flags, refs, use, metric, mask;
    if (!(fields >> device >> destination >> gateway >> flags >> refs >> use >> metric >> mask)) continue;
    if (destination == "00000000" && mask == "00000000" && device != "lo") return true;
  }
  // IPv6: ::/0 through a device other than loopback.
  std::ifstream v6("/proc/net/ipv6_route");
  while (std::getline(v6, line)) {
    std::istringstream fields(line);
    std::string destination, length, source, sourceLength, next, metric, refs, use, flags, device;
    if (!(fields >> destination >> length >> source >> sourceLength >> next >> metric >> refs >> use >> flags >> device)) continue;
    if (destination == std::string(32, '0') && length == "00" && device != "lo") return true;
  }
  return false;
}

std::string DestinationReachable(const std::string& destination) {
  // A URL names its host; a plain text is the host itself.
  std::string host = destination;
  if (CURLU* url = curl_url()) {
    if (curl_url_set(url, CURLUPART_URL, destination.c_str(), CURLU_GUESS_SCHEME) == CURLUE_OK) {
      char* part = nullptr;
      if (curl_url_get(url, CURLUPART_HOST, &part, 0) == CURLUE_OK && part) host = part;
      curl_free(part);
    }
    curl_url_cleanup(url);
  }
  if (host.size() > 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
  addrinfo hints{};
  hints.ai_socktype = SOCK_DGRAM;
  addrinfo* found = nullptr;
  if (host.empty() || getaddrinfo(host.c_str(), "80", &hints, &found) != 0 || !found) return "0";
  int error = ENETUNREACH;
  for (addrinfo* a = found; a; a = a->ai_next) {
    int fd = ::socket(a->ai_family, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
      error = errno;
      continue;
    }
    // A datagram socket connects without sending anything: it only picks a route.
    int rc = ::connect(fd, a->ai_addr, a->ai_addrlen);
    if (rc != 0) error = errno;
    ::close(fd);
    if (rc == 0) {
      freeaddrinfo(found);
      return "1";
    }
  }
  freeaddrinfo(found);
  return std::to_string(error);
}

bool CheckConnection(const std::string& url, long timeoutMs) {
  std::string host, port;
  CURLU* parsed = curl_url();
  if (!parsed) return false;
  bool ok = curl_url_set(parsed, CURLUPART_URL, url.c_str(), CURLU_GUESS_SCHEME) == CURLUE_OK;
  char* part = nullptr;
  if (ok && curl_url_get(parsed, CURLUPART_HOST, &part, 0) == CURLUE_OK && part) host = part;
  curl_free(part);
  part = nullptr;
  if (ok && curl_url_get(parsed, CURLUPART_PORT, &part, CURLU_DEFAULT_PORT) == CURLUE_OK && part) port = part;
  curl_free(part);
  curl_url_cleanup(parsed);
  if (host.empty() || port.empty()) return false;
  // A plain TCP connection, whatever the scheme: the check asks only whether the server answers.
  TransferRequest request;
  request.url = "http://" + host + ":" + port + "/";
  request.connectOnly = true;
  TransferLimits limits;
  limits.connectMs = timeoutMs;
  auto transfer = std::make_shared<Transfer>(request, limits);
  CurlDriver driver(CurlDriver::Drive::Poll);
  driver.Start(transfer);
  transfer->WaitDone();
  return !transfer->failed();
}

}  // namespace net
