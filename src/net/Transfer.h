// One transfer over libcurl, run on a worker thread while the script thread waits
// with the desktop loop running: the windows keep painting and timers keep firing in
// their order, yet the statement stays synchronous for the script.
//
// Invariants: the worker writes a transfer's shared fields only under its mutex;
// body bytes wait for the script in `pending`, a ring that grows to the read-ahead
// window at most (a long download then allocates nothing more); `received` never passes the size limit (the transfer fails first).
#pragma once
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "net/HttpAnswer.h"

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
  // Called on the worker whenever more of an upload was sent: (bytes of the
  // transfer, bytes sent so far).
  std::function<void(uint64_t, uint64_t)> onUploadProgress;
};

// Why a transfer failed, for authors (never holds credentials).
enum class Failure { None, Refused, Connect, Tls, Stall, Total, TooBig, Redirects, Protocol, Cancelled, Other };

class Transfer {
 public:
  explicit Transfer(TransferRequest request, TransferLimits limits);

  // Script side. Each waits with the desktop loop running (or on a condition when
  // there is no application object) and returns once the condition holds.
  void WaitHead();  // the final head arrived, or the transfer ended
  void WaitDone();  // the transfer ended
  // Moves up to `count` body bytes to the end of `out`, waiting until that many are
  // there or the transfer has ended. Returns false when the transfer failed and
  // nothing is left to hand out.
  bool Read(size_t count, std::string& out);
  // Body bytes available now; waits for at least one unless the transfer has ended.
  size_t Available();
  void Cancel();
  // Ends a transfer that never started (replaced, or no handle to run it on).
  void EndUnstarted(Failure failure, const std::string& text);

  bool headReady() const;
  bool done() const;
  bool failed() const;
  Failure failure() const;
  std::string failureText() const;  // for authors
  HttpHead head() const;            // a copy of the final head (empty before it)
  int status() const;
  uint64_t uploaded() const;  // bytes of an upload sent so far

  const TransferRequest& request() const { return request_; }
  const TransferLimits& limits() const { return limits_; }

  // Worker side (TransferRunner.cpp).
  void Run(void* curl);

 private:
  template <typename Pred>
  void WaitFor(std::unique_lock<std::mutex>& lock, Pred ready);
  void Wake();  // under the lock

  friend struct TransferCallbacks;
  const TransferRequest request_;
  const TransferLimits limits_;
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  // The ring of body bytes: `pendingUsed_` bytes from `pendingStart_`, wrapping.
  std::unique_ptr<char[]> pending_;
  size_t pendingSize_ = 0;
  size_t pendingStart_ = 0;
  size_t pendingUsed_ = 0;
  HttpHead building_;
  HttpHead head_;
  bool headReady_ = false;
  bool done_ = false;
  bool cancel_ = false;
  Failure failure_ = Failure::None;
  std::string failureText_;
  uint64_t received_ = 0;
  // Time keeping of the worker (milliseconds of a steady clock).
  int64_t started_ = 0, lastMove_ = 0, blocked_ = 0;
  uint64_t lastMoved_ = 0;
  uint64_t uploaded_ = 0;
};

// A thread that runs transfers one after another on one libcurl handle, so
// connections (and the FTP control connection) are kept between them.
class CurlWorker {
 public:
  CurlWorker();
  ~CurlWorker();
  CurlWorker(const CurlWorker&) = delete;
  CurlWorker& operator=(const CurlWorker&) = delete;

  // Starts the transfer once the worker is free; the script thread waits (with the
  // loop running) while an earlier transfer finishes being cancelled.
  void Start(std::shared_ptr<Transfer> transfer);

 private:
  void Loop();
  std::mutex mutex_;
  std::condition_variable changed_;
  std::shared_ptr<Transfer> next_;
  std::shared_ptr<Transfer> running_;
  bool stop_ = false;
  std::thread thread_;
};

// The URL with any user name and password left out (what authors may be shown).
std::string RedactUrl(const std::string& url);

// Writes one line for authors on standard error: "razivoriz: WHAT".
void TellAuthor(const std::string& what);

// Waits with the desktop loop running until `ready` holds (checked under `lock`);
// without an application object, waits on `changed`. Whoever makes `ready` true
// must call WakeScriptThread (and notify `changed`).
void WaitScript(std::unique_lock<std::mutex>& lock, std::condition_variable& changed,
                const std::function<bool()>& ready);
void WakeScriptThread();

}  // namespace net
