// The process-wide state of the inet command: the internet handle, the server
// connection, the current request and the response buffer.
//
// Invariants: `server` and `request` exist only while `open`; `response` is the
// response buffer (none before the first request and after a close) and holds
// exactly what "read" handed out since the current request was opened, so its size
// never passes the transfer's size limit.
#pragma once
#include <memory>
#include <optional>
#include <string>

#include "lang/Engine.h"
#include "net/ResponseBuffer.h"
#include "net/Transfer.h"

namespace net {

// A server connection: where requests go and who the script says it is.
struct ServerConnection {
  std::string host;  // a name or address; IPv6 addresses in brackets
  int port = 80;
  bool secure = false;
  bool ftp = false;
  std::string user, password;

  // scheme://host:port
  std::string Origin(bool https) const;
};

struct InetState : lang::SubsystemState {
  bool open = false;
  std::string agent;
  std::optional<ServerConnection> server;
  std::shared_ptr<Transfer> request;
  std::optional<ResponseBuffer> response;
  bool offline = false;  // the offline mode "setglobaloffline" sets
  TransferLimits limits;

  // The driver transfers run on, made on first use.
  CurlDriver& driver();
  // Starts a transfer, replacing (and cancelling) the current request.
  std::shared_ptr<Transfer> Begin(TransferRequest request);
  // Ends the current request; the response buffer stays.
  void DropRequest();
  // Ends the current request; the response buffer goes with it.
  void EndRequest();
  void CloseAll();

  ~InetState() override;

 private:
  std::unique_ptr<CurlDriver> driver_;
};

InetState& Inet(lang::Engine& engine);

// Splits "host" or "host:port" ("[v6]:port") of a connect statement; the port is
// `fallback` when none is given; nothing when the text is not a host.
std::optional<std::pair<std::string, int>> SplitHostPort(const std::string& text, int fallback);

// Network checks of this system (LinkChecks.cpp).
bool LanAlive();                                    // an interface other than loopback is up with an address
bool InternetAlive();                               // a default route exists
std::string DestinationReachable(const std::string& destination);  // "1", "0" or an error number
bool CheckConnection(const std::string& url, long timeoutMs);       // a TCP connection to the URL's server opens

}  // namespace net
