// One transfer over libcurl, driven from the desktop loop on the script's own
// thread: while a statement waits for a transfer the loop runs, so the windows keep
// painting and timers keep firing in their order, yet the statement stays
// synchronous for the script. No second thread, no hand-over between threads.
//
// Invariants: body bytes wait for the script in `pending`, a ring that grows to the
// read-ahead window at most (a long download then allocates nothing more; when it is
// full the transfer pauses until the script took half); `received` never passes the
// size limit (the transfer fails first).
#pragma once
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "net/HttpAnswer.h"

class QTimer;

namespace net {

// Bounds every transfer keeps (documented in docs/commands/inet.md).
struct TransferLimits {
  long connectMs = 30000;          // to reach the server (and finish TLS)
  long stallMs = 60000;            // with no byte moving while the engine could take some
  long totalMs = 30 * 60 * 1000;   // of the transfer itself; time spent waiting for the script to read is not counted
  long maxRedirects = 10;
  uint64_t maxBytes = 512ull * 1024 * 1024;  // of a response body
};

// What one transfer asks for. Only http, https and ftp are allowed, also after a redirect.
struct TransferRequest {
  std::string url;
  std::string verb;      // empty: GET (or the protocol's plain retrieval)
  std::string referrer;
  std::string headers;   // extra header lines, separated by CR LF or LF
  std::string body;      // sent when not empty
  std::string user, password;
  bool connectOnly = false;  // reach the server (and log in for ftp), transfer nothing
  bool followRedirects = true;
  // FTP: the operation without a transfer (log in, change folder, commands).
  bool nobody = false;
  std::vector<std::string> quote;     // FTP commands after logging in
  std::vector<std::string> preQuote;  // FTP commands right before the transfer command
  // An upload of a local file from a byte position (FTP STOR).
  std::string uploadFile;
  uint64_t uploadFrom = 0;
  bool ascii = false;  // transfer type A instead of I
  // Called (inside libcurl) whenever more of an upload was sent: (bytes of the
  // transfer, bytes sent so far).
  std::function<void(uint64_t, uint64_t)> onUploadProgress;
};

// Why a transfer failed, for authors (never holds credentials).
enum class Failure { None, Refused, Connect, Tls, Stall, Total, TooBig, Redirects, Protocol, Cancelled, Other };

class CurlDriver;

class Transfer {
 public:
  Transfer(TransferRequest request, TransferLimits limits);
  ~Transfer();
  Transfer(const Transfer&) = delete;
  Transfer& operator=(const Transfer&) = delete;

  // Each waits with the desktop loop running (or on libcurl's own poll when there is
  // no application object) and returns once the condition holds.
  void WaitHead();  // the final head arrived, or the transfer ended
  void WaitDone();  // the transfer ended
  // Waits until `count` body bytes are there or the transfer has ended.
  void WaitBytes(size_t count);
  // Body bytes there now (to be taken without waiting).
  size_t pending() const { return pendingUsed_; }
  // Moves up to `count` of them to `out`; returns how many.
  size_t Take(char* out, size_t count);
  // Body bytes available now; waits for at least one unless the transfer has ended.
  size_t Available();
  // Ends the transfer now (it fails as cancelled unless it had ended).
  void Cancel();

  bool headReady() const { return headReady_; }
  bool done() const { return done_; }
  bool failed() const { return failure_ != Failure::None; }
  Failure failure() const { return failure_; }
  const std::string& failureText() const { return failureText_; }  // for authors
  HttpHead head() const { return headReady_ ? head_ : HttpHead(); }  // the final head
  int status() const { return headReady_ ? head_.status() : 0; }
  uint64_t uploaded() const { return uploaded_; }  // bytes of an upload sent so far

  const TransferRequest& request() const { return request_; }
  const TransferLimits& limits() const { return limits_; }

 private:
  friend class CurlDriver;
  friend struct TransferCallbacks;
  template <typename Condition>
  void WaitFor(Condition ready);
  void Fail(Failure failure, std::string text);
  void Finish();  // the transfer ended (successfully unless it failed before)
  void Resume();  // the script took bytes: a paused transfer may go on

  const TransferRequest request_;
  const TransferLimits limits_;
  CurlDriver* driver_ = nullptr;  // while running
  // The ring of body bytes: `pendingUsed_` bytes from `pendingStart_`, wrapping.
  std::unique_ptr<char[]> pending_;
  size_t pendingSize_ = 0;
  size_t pendingStart_ = 0;
  size_t pendingUsed_ = 0;
  HttpHead building_;
  HttpHead head_;
  bool headReady_ = false;
  bool done_ = false;
  bool paused_ = false;
  Failure failure_ = Failure::None;
  std::string failureText_;
  uint64_t received_ = 0;
  uint64_t uploaded_ = 0;
  // Time keeping (milliseconds of a steady clock).
  int64_t started_ = 0, lastMove_ = 0, blocked_ = 0, pausedSince_ = 0;
  uint64_t lastMoved_ = 0;
  // What libcurl reads from while the transfer runs.
  std::FILE* file_ = nullptr;
  size_t bodySent_ = 0;
  void* headers_ = nullptr;  // curl_slist*
  void* quote_ = nullptr;
  void* preQuote_ = nullptr;
  char error_[256] = {};
};

// Runs transfers one at a time on one libcurl handle, so connections (and the FTP
// control connection) are kept between them, on the thread that made it.
class CurlDriver {
 public:
  // How a transfer advances while the script waits. Sockets: the desktop loop
  // watches libcurl's sockets and timers (and a transfer goes on between
  // statements). Poll: the loop runs between waits of at most 10 ms on libcurl's
  // own poll; used for FTP, whose data connection libcurl does not announce to a
  // socket watcher here (an upload then waited for its connection forever).
  enum class Drive { Sockets, Poll };
  explicit CurlDriver(Drive drive = Drive::Sockets);
  ~CurlDriver();
  CurlDriver(const CurlDriver&) = delete;
  CurlDriver& operator=(const CurlDriver&) = delete;

  // Starts the transfer, ending (as cancelled) the one running before.
  void Start(const std::shared_ptr<Transfer>& transfer);

 private:
  friend class Transfer;
  struct Watch;
  void Stop(Transfer& transfer);  // takes the handle out of the run
  void Act(int socket, int events);
  void Collect();                  // ends the transfers libcurl finished
  void WaitOnce();                 // one turn of the loop (or of libcurl's poll)
  void Watchdog();                 // ends a running transfer that stalled or ran too long
  static int OnSocket(void* easy, int socket, int what, void* user, void* socketData);
  static int OnTimer(void* multi, long milliseconds, void* user);

  void* multi_ = nullptr;  // CURLM*
  void* easy_ = nullptr;   // CURL*
  std::shared_ptr<Transfer> running_;
  std::unique_ptr<QTimer> timer_;     // libcurl's time-out
  std::unique_ptr<QTimer> watchdog_;  // the clock of a running transfer
  std::unordered_map<int, Watch*> watches_;
  bool loop_ = false;          // made on the thread of the desktop loop
  bool watchSockets_ = false;  // the loop watches libcurl's sockets
};

// The URL with any user name and password left out (what authors may be shown).
std::string RedactUrl(const std::string& url);

// Writes one line for authors on standard error: "razivoriz: WHAT".
void TellAuthor(const std::string& what);

}  // namespace net
