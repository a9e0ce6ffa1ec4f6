// The inet command: plain HTTP and HTTPS access over one process-wide internet
// handle, server connection, current request and response buffer, and the tests of
// the network's state. Each statement waits for what it needs with the desktop
// loop running.
#include <algorithm>

#include "lang/CommandTable.h"
#include "lang/Interpreter.h"
#include "lang/Params.h"
#include "net/InetSession.h"
#include "net/InternetCommands.h"
#include "package/ScriptPath.h"
#include "package/TextFiles.h"

namespace net {

using lang::Engine;
using lang::Result;

namespace {

constexpr size_t kReadPiece = 65000;     // the most one "read" moves
constexpr size_t kHeaderAnswer = 1023;   // longer header answers fail
constexpr int32_t kConnectWaitMs = 5000; // "connect" without a time-out

// Tells authors why a transfer failed (the URL without credentials).
void TellFailure(const Transfer& transfer) {
  TellAuthor("inet: " + RedactUrl(transfer.request().url) + ": " + transfer.failureText());
}

// The Content-Length of the current request's answer as the script receives it.
std::string ContentLength(const Transfer& transfer) {
  std::optional<std::string> length = transfer.head().Field("Content-Length");
  if (!length || length->size() > kHeaderAnswer) return "0";
  return *length;
}

// Opens a request and waits for the head of its answer; the response buffer starts
// empty when the request could be opened.
std::shared_ptr<Transfer> OpenRequest(InetState& inet, TransferRequest request) {
  std::shared_ptr<Transfer> transfer = inet.Begin(std::move(request));
  transfer->WaitHead();
  if (transfer->failed() && !transfer->headReady()) TellFailure(*transfer);
  return transfer;
}

Result IsGlobalOffline(Engine& e) { return lang::FlagText(Inet(e).offline); }

Result SetGlobalOffline(Engine& e) {
  Inet(e).offline = lang::FlagParam(e, 1);
  return std::nullopt;
}

Result IsLanAlive(Engine&) { return lang::FlagText(LanAlive()); }
Result IsInternetAlive(Engine&) { return lang::FlagText(InternetAlive()); }
Result IsDestinationReachable(Engine& e) { return DestinationReachable(Param(e, 1)); }
Result IsConnected(Engine& e) { return lang::FlagText(!Inet(e).offline); }

Result CheckConnectionCommand(Engine& e) {
  InetState& inet = Inet(e);
  if (inet.offline) return lang::FlagText(false);
  return lang::FlagText(CheckConnection(Param(e, 1), inet.limits.connectMs));
}

Result Close(Engine& e) {
  Inet(e).CloseAll();
  return std::nullopt;
}

// A new handle replaces the old one; the connection, the request and the buffer
// made before stay as they are.
Result Open(Engine& e) {
  InetState& inet = Inet(e);
  inet.open = true;
  inet.agent = Param(e, 1);
  return lang::FlagText(true);
}

// Reaches the server (TLS included for https, the login for ftp) within p5 ms.
Result Connect(Engine& e) {
  InetState& inet = Inet(e);
  if (!inet.open) return lang::UserFunctionFallback(e);
  inet.DropRequest();
  inet.server.reset();
  std::string_view kind = e.record.word(3);
  ServerConnection server;
  server.secure = kind == "https";
  server.ftp = kind == "ftp";
  std::optional<std::pair<std::string, int>> place =
      SplitHostPort(Param(e, 1), server.secure ? 443 : server.ftp ? 21 : 80);
  if (!place || inet.offline) return lang::FlagText(false);
  server.host = place->first;
  server.port = place->second;
  // An empty user name or password goes as one blank.
  server.user = Given(e, 3) ? Param(e, 3) : " ";
  server.password = Given(e, 4) ? Param(e, 4) : " ";

  TransferRequest request;
  request.url = (server.ftp ? "ftp://" : server.secure ? "https://" : "http://") + server.host + ":" +
                std::to_string(server.port) + "/";
  request.connectOnly = true;
  if (server.ftp) {
    request.user = server.user;
    request.password = server.password;
  }
  TransferLimits limits = inet.limits;
  limits.connectMs = std::max<int32_t>(1, lang::IntParam(e, 5, kConnectWaitMs));
  auto transfer = std::make_shared<Transfer>(request, limits);
  inet.driver().Start(transfer);
  transfer->WaitDone();
  if (transfer->failed()) {
    TellFailure(*transfer);
    return lang::FlagText(false);
  }
  inet.server = std::move(server);
  return lang::FlagText(true);
}

Result QueryInfo(Engine& e) {
  static constexpr std::pair<std::string_view, std::string_view> kFields[] = {
      {"lastmodified", "Last-Modified"},
      {"type", "Content-Type"},
  };
  InetState& inet = Inet(e);
  if (!inet.request || !inet.request->headReady()) return std::nullopt;
  HttpHead head = inet.request->head();
  std::string_view word = e.record.word(3);
  std::optional<std::string> answer;
  if (word == "status") {
    if (head.status() > 0) answer = std::to_string(head.status());
  } else if (word == "headers") {
    if (!head.raw().empty()) answer = head.raw();
  } else {
    for (const auto& [key, field] : kFields)
      if (word == key) answer = head.Field(field);
  }
  if (!answer || answer->size() > kHeaderAnswer) return std::nullopt;
  return answer;
}

Result RequestClose(Engine& e) {
  Inet(e).EndRequest();
  return std::nullopt;
}

// A URL that cannot be opened leaves no current request and the buffer as it was.
Result RequestUrl(Engine& e) {
  InetState& inet = Inet(e);
  if (!inet.open) return std::nullopt;
  inet.DropRequest();
  if (inet.offline) return lang::IntegerText(-1);
  TransferRequest request;
  request.url = Param(e, 1);
  std::shared_ptr<Transfer> transfer = OpenRequest(inet, std::move(request));
  if (transfer->failed() && !transfer->headReady()) {
    inet.DropRequest();
    return lang::IntegerText(-1);
  }
  inet.response.emplace();
  return ContentLength(*transfer);
}

// A request on the server connection: p1 verb, p2 object name, p3 referrer, p4
// extra headers, p5 body.
Result RequestVerb(Engine& e) {
  InetState& inet = Inet(e);
  if (!inet.open) return std::nullopt;
  inet.DropRequest();
  if (!inet.server || inet.server->ftp) return lang::IntegerText(0);  // no request opened: the buffer stays
  std::string object = Param(e, 2);
  if (object.empty() || object.front() != '/') object.insert(object.begin(), '/');
  TransferRequest request;
  request.url = inet.server->Origin(e.record.word(3) == "https") + object;
  request.verb = Param(e, 1);
  request.referrer = Param(e, 3);
  request.headers = Param(e, 4);
  request.body = Param(e, 5);
  if (!inet.agent.empty()) request.headers = "User-Agent: " + inet.agent + "\n" + request.headers;
  if (inet.offline) {
    inet.response.emplace();
    return lang::IntegerText(0);
  }
  std::shared_ptr<Transfer> transfer = OpenRequest(inet, std::move(request));
  inet.response.emplace();
  return ContentLength(*transfer);
}

constexpr lang::SubCommand kRequestWords[] = {
    {"close", RequestClose},  // ends the current request
    {"url", RequestUrl},      // opens a URL directly
    {"", RequestVerb},        // a request on the server connection
    {"https", RequestVerb},   // the same over TLS
};

Result Request(Engine& e) {
  if (!Inet(e).open) return std::nullopt;
  return lang::DispatchSubCommand(e, kRequestWords, 3);
}

Result QueryDataAvailable(Engine& e) {
  InetState& inet = Inet(e);
  if (!inet.request) return lang::IntegerText(0);
  return lang::IntegerText(static_cast<int64_t>(inet.request->Available()));
}

Result Read(Engine& e) {
  InetState& inet = Inet(e);
  if (!inet.open || !inet.request) return std::nullopt;
  int32_t wanted = lang::IntParam(e, 1, 40);
  size_t count = wanted <= 0 ? 0 : std::min<size_t>(static_cast<size_t>(wanted), kReadPiece);
  std::shared_ptr<Transfer> transfer = inet.request;
  transfer->WaitBytes(count);
  // The wait runs the loop: a statement run meanwhile may have replaced the request.
  if (inet.request != transfer) return std::nullopt;
  if (transfer->pending() == 0 && transfer->failed()) {
    TellFailure(*transfer);
    return std::nullopt;
  }
  if (!inet.response) inet.response.emplace();
  ResponseBuffer& response = *inet.response;
  // The announced size (within the limit) is taken at once, so the buffer does not
  // grow step by step.
  if (response.capacity() < kReadPiece) {
    std::optional<std::string> length = transfer->head().Field("Content-Length");
    std::optional<uint64_t> bytes = length ? ParseContentLength(*length) : std::nullopt;
    if (bytes && *bytes <= inet.limits.maxBytes) response.Reserve(static_cast<size_t>(*bytes) + 1);
  }
  size_t take = std::min(count, transfer->pending());
  transfer->Take(response.Extend(take), take);
  return lang::IntegerText(static_cast<int64_t>(take));
}

Result DataGet(Engine& e) {
  const std::optional<ResponseBuffer>& response = Inet(e).response;
  if (!response) return std::nullopt;
  std::string_view bytes = response->view();
  return std::string(bytes.substr(0, bytes.find('\0')));
}

Result DataSave(Engine& e) {
  const std::optional<ResponseBuffer>& response = Inet(e).response;
  if (!response) return std::nullopt;
  return lang::FlagText(package::WriteFileBytes(package::PathParam(e, 1), response->view()));
}

Result DataSize(Engine& e) {
  const std::optional<ResponseBuffer>& response = Inet(e).response;
  return lang::IntegerText(response ? static_cast<int64_t>(response->size()) : 0);
}

constexpr lang::SubCommand kDataWords[] = {
    {"get", DataGet},    // the buffer as text, to the first NUL byte
    {"save", DataSave},  // every byte of the buffer into a file
    {"size", DataSize},  // the number of bytes in the buffer
};

Result Data(Engine& e) { return lang::DispatchSubCommand(e, kDataWords, 3); }

constexpr lang::SubCommand kInetWords[] = {
    {"isglobaloffline", IsGlobalOffline},             // the offline mode is on
    {"setglobaloffline", SetGlobalOffline},           // p1 "1...": offline, else online
    {"islanalive", IsLanAlive},                       // an interface other than loopback is up
    {"isinternetalive", IsInternetAlive},             // a default route exists
    {"isdestinationreachable", IsDestinationReachable},  // a route to p1 exists
    {"isconnected", IsConnected},                     // not offline
    {"checkconnection", CheckConnectionCommand},      // the server of URL p1 accepts a connection
    {"close", Close},                                 // ends everything, frees the buffer
    {"open", Open},                                   // the internet handle, agent p1
    {"connect", Connect},                             // the server connection
    {"queryinfo", QueryInfo},                         // a field of the answer's head
    {"request", Request},                             // close, url, or a verb request
    {"querydataavailable", QueryDataAvailable},       // body bytes ready to read
    {"read", Read},                                   // up to p1 bytes into the buffer
    {"data", Data},                                   // get, save or size of the buffer
};

Result InetCommand(Engine& e) { return lang::DispatchSubCommand(e, kInetWords, 2); }

}  // namespace

void OpenInet(lang::Engine& engine) { engine.commands.Add("inet", InetCommand, kInetWords, 2); }

}  // namespace net
