// Transfers over libcurl driven from the desktop loop (see Transfer.h): the options
// every transfer gets (protocols, certificate checks, time-outs, redirects, size
// limit), the callbacks that fill the head and the ring of body bytes, and the
// watching of libcurl's sockets and timers by the loop.
#include "net/Transfer.h"

#include <curl/curl.h>

#include <QCoreApplication>
#include <QSocketNotifier>
#include <QThread>
#include <QTimer>
#include <chrono>
#include <cstring>

namespace net {

namespace {

// How far a transfer reads ahead of the script before it pauses.
constexpr size_t kReadAhead = 4 * 1024 * 1024;
// How often the clock of a running transfer is checked (stall and total time).
constexpr int kWatchdogMs = 250;
// How long a polling driver waits on libcurl's sockets before the loop runs again.
constexpr int kPollMs = 10;

// Milliseconds of the steady clock, which wall-clock changes do not move. Only differences between
// two readings are used.
int64_t NowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

void InitCurl() {
  // The function-local static runs curl_global_init on the first call only, however many drivers
  // are made.
  static const bool once = [] { return curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK; }();
  (void)once;
}

// Maps libcurl's result codes onto the few failure kinds authors see. A libcurl time-out counts as
// a connection failure, and every code not listed becomes Other.
Failure FailureOf(CURLcode code) {
  switch (code) {
    case CURLE_UNSUPPORTED_PROTOCOL: return Failure::Refused;
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
    case CURLE_COULDNT_CONNECT:
    case CURLE_OPERATION_TIMEDOUT: return Failure::Connect;
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CACERT_BADFILE: return Failure::Tls;
    case CURLE_TOO_MANY_REDIRECTS: return Failure::Redirects;
    case CURLE_FILESIZE_EXCEEDED: return Failure::TooBig;
    default: return Failure::Other;
  }
}

// Removes the user name and password wherever they appear in a library message.
std::string Scrub(std::string text, const TransferRequest& request) {
  // The password is scrubbed before the user name, so a user name contained in the password cannot
  // split it and leave the rest of it visible.
  for (const std::string* secret : {&request.password, &request.user}) {
    // Secrets of zero or one character are skipped, since replacing every such character would
    // mangle the whole message.
    if (secret->size() < 2) continue;
    for (size_t at = text.find(*secret); at != std::string::npos; at = text.find(*secret, at))
      text.replace(at, secret->size(), "***");
  }
  return text;
}

}  // namespace

// ---- for authors -------------------------------------------------------------

std::string RedactUrl(const std::string& url) {
  size_t scheme = url.find("://");
  size_t start = scheme == std::string::npos ? 0 : scheme + 3;
  size_t end = url.find_first_of("/?#", start);
  if (end == std::string::npos) end = url.size();
  size_t at = url.rfind('@', end);
  // An "@" that appears only after the authority part is not found, and the URL comes back
  // unchanged.
  if (at == std::string::npos || at < start) return url;
  return url.substr(0, start) + url.substr(at + 1);
}

void TellAuthor(const std::string& what) {
  std::string line = "razivoriz: " + what + "\n";
  // The whole line goes out in one write and is flushed at once.
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fflush(stderr);
}

// ---- the transfer, as the script sees it ---------------------------------------

Transfer::Transfer(TransferRequest request, TransferLimits limits)
    : request_(std::move(request)), limits_(limits) {}

// The header and FTP command lists are freed only here, since libcurl reads them for the whole
// run. The file is normally closed already by Finish, which clears file_.
Transfer::~Transfer() {
  if (file_) std::fclose(file_);
  curl_slist_free_all(static_cast<curl_slist*>(headers_));
  curl_slist_free_all(static_cast<curl_slist*>(quote_));
  curl_slist_free_all(static_cast<curl_slist*>(preQuote_));
}

// Turns the loop (or libcurl's poll) until the condition holds. Once Finish clears driver_, the
// loop stops even if the condition never holds, so a waiter does not block on a transfer that has
// ended or never started.
template <typename Condition>
void Transfer::WaitFor(Condition ready) {
  while (!ready() && driver_) driver_->WaitOnce();
}

void Transfer::WaitHead() {
  WaitFor([this] { return headReady_ || done_; });
}

void Transfer::WaitDone() {
  WaitFor([this] { return done_; });
}

void Transfer::WaitBytes(size_t count) {
  WaitFor([&] { return done_ || pendingUsed_ >= count; });
}

// Copies at most pendingUsed_ bytes in two pieces: from pendingStart_ to the ring's end, then the
// wrapped rest from index 0. Example: ring of 8, start 6, 4 bytes used, count 5: take 4, which is
// 2 from indexes 6–7 and 2 from index 0. The start becomes (6 + 4) % 8 = 2, then resets to 0
// because nothing is left.
size_t Transfer::Take(char* out, size_t count) {
  size_t take = std::min(count, pendingUsed_);
  size_t first = std::min(take, pendingSize_ - pendingStart_);
  if (take == 0) return 0;
  std::memcpy(out, pending_.get() + pendingStart_, first);
  std::memcpy(out + first, pending_.get(), take - first);
  pendingStart_ = pendingSize_ ? (pendingStart_ + take) % pendingSize_ : 0;
  pendingUsed_ -= take;
  // Rewinding an emptied ring to 0 lets the next bytes be written without wrapping.
  if (pendingUsed_ == 0) pendingStart_ = 0;
  // Taking bytes may bring the ring down to half full, which lets a paused transfer continue.
  Resume();
  return take;
}

// Waits for at least one byte, then reports the count. 0 means the transfer ended with nothing
// left.
size_t Transfer::Available() {
  WaitFor([this] { return done_ || pendingUsed_ > 0; });
  return pendingUsed_;
}

void Transfer::Resume() {
  // Resumes only once at most half the ring is filled, leaving room for the bytes libcurl delivers
  // again. Without a driver the transfer has ended and there is nothing to resume.
  if (!paused_ || !driver_ || pendingUsed_ > pendingSize_ / 2) return;
  paused_ = false;
  // Waiting for the script is neither a stall nor part of the transfer's time.
  int64_t now = NowMs();
  // The paused span goes into blocked_, which ClockOk subtracts from the total time, and the stall
  // clock restarts from now.
  blocked_ += now - pausedSince_;
  lastMove_ = now;
  curl_easy_pause(static_cast<CURL*>(driver_->easy_), CURLPAUSE_CONT);
}

void Transfer::Cancel() {
  // A transfer that has ended is left as it is. Otherwise the cancel is recorded first, so Finish
  // sees failed() and does not publish a partial head as final.
  if (done_) return;
  Fail(Failure::Cancelled, "cancelled");
  if (driver_) driver_->Stop(*this);
  Finish();
}

void Transfer::Fail(Failure failure, std::string text) {
  // Only the first failure is kept. For example, Collect's libcurl write error, which follows a
  // callback that returned 0, does not overwrite the cause already recorded.
  if (failure_ != Failure::None) return;
  failure_ = failure;
  failureText_ = std::move(text);
}

void Transfer::Finish() {
  if (!failed() && !headReady_) {
    // An answer without a body (or not HTTP): its head is whatever arrived.
    head_ = building_;
    headReady_ = true;
  }
  // Clearing driver_ ends every WaitFor loop and turns Resume into a no-op.
  done_ = true;
  driver_ = nullptr;
  if (file_) std::fclose(file_);
  file_ = nullptr;
}

// ---- libcurl's callbacks ---------------------------------------------------------

struct TransferCallbacks {
  static void HeadDone(Transfer& t) {
    // Publishes the head built so far as the final one, once. The calls that follow, one per body
    // chunk, return at once.
    if (t.headReady_) return;
    t.head_ = t.building_;
    t.headReady_ = true;
  }

  // The return value must equal the line's size; returning 0 makes libcurl abort the transfer.
  static size_t OnHeader(char* data, size_t size, size_t count, void* user) {
    Transfer& t = *static_cast<Transfer*>(user);
    std::string_view line(data, size * count);
    // Lines after the final head are trailers and are not added.
    if (t.headReady_) return size * count;  // trailers
    // Replies from other protocols are ignored, so building_ stays empty for FTP.
    if (t.building_.raw().empty() && line.substr(0, 5) != "HTTP/") return size * count;  // not HTTP (ftp replies)
    switch (t.building_.AddLine(line)) {
      case HttpHead::Step::Refused:
        t.Fail(Failure::Protocol, "the head of the answer is too long");
        return 0;
      case HttpHead::Step::Complete:
        // When building_ reports the head as interim, judged with the request's redirect setting,
        // it is not published and the following lines go on into building_.
        if (t.building_.Interim(t.request_.followRedirects)) break;
        if (std::optional<std::string> length = t.building_.Field("Content-Length")) {
          std::optional<uint64_t> bytes = ParseContentLength(*length);
          // An announced length over the limit fails before any body arrives. A length that does
          // not parse is left to the size check in OnBody.
          if (bytes && *bytes > t.limits_.maxBytes) {
            t.Fail(Failure::TooBig, "the answer announces " + *length + " bytes, more than the limit of " +
                                        std::to_string(t.limits_.maxBytes));
            return 0;
          }
        }
        HeadDone(t);
        break;
      case HttpHead::Step::More:
        break;
    }
    return size * count;
  }

  // Makes room for at least `needed` bytes, keeping the waiting ones in order.
  static void GrowRing(Transfer& t, size_t needed) {
    // Doubles the ring, starting at 64 KiB, or grows it straight to `needed` if that is more. The
    // waiting bytes are then copied unwrapped to the front. Example: a 64 KiB ring holding 60 KiB
    // plus a 16 KiB chunk needs 76 KiB and gets 128 KiB.
    size_t size = std::max<size_t>(t.pendingSize_ ? t.pendingSize_ * 2 : 64 * 1024, needed);
    std::unique_ptr<char[]> bigger(new char[size]);
    size_t first = std::min(t.pendingUsed_, t.pendingSize_ - t.pendingStart_);
    if (t.pendingUsed_) {
      std::memcpy(bigger.get(), t.pending_.get() + t.pendingStart_, first);
      std::memcpy(bigger.get() + first, t.pending_.get(), t.pendingUsed_ - first);
    }
    t.pending_ = std::move(bigger);
    t.pendingSize_ = size;
    t.pendingStart_ = 0;
  }

  static size_t OnBody(char* data, size_t size, size_t count, void* user) {
    Transfer& t = *static_cast<Transfer*>(user);
    size_t bytes = size * count;
    // Body bytes mean the head is complete. This also publishes the empty head of FTP, whose
    // replies OnHeader ignores.
    HeadDone(t);
    // The ring counts as full only once it has reached kReadAhead; below that it grows instead.
    // Pausing returns before received_ counts the bytes, since libcurl delivers the same bytes
    // again on resume.
    if (t.pendingUsed_ + bytes > t.pendingSize_ && t.pendingSize_ >= kReadAhead) {
      // Full: libcurl keeps these bytes and delivers them again once the script
      // took half the ring.
      t.paused_ = true;
      t.pausedSince_ = NowMs();
      return CURL_WRITEFUNC_PAUSE;
    }
    // Example: with the 512 MiB limit, 511.9 MiB already received and a 256 KiB chunk, the
    // transfer fails as TooBig, and returning 0 aborts it.
    if (t.received_ + bytes > t.limits_.maxBytes) {
      t.Fail(Failure::TooBig, "the answer passed the size limit of " + std::to_string(t.limits_.maxBytes) + " bytes");
      return 0;
    }
    t.received_ += bytes;
    if (t.pendingUsed_ + bytes > t.pendingSize_) GrowRing(t, t.pendingUsed_ + bytes);
    // The write position is the end of the waiting bytes, modulo the size. Bytes past the array's
    // end wrap to index 0, the same two-piece copy Take uses.
    size_t end = (t.pendingStart_ + t.pendingUsed_) % t.pendingSize_;
    size_t first = std::min(bytes, t.pendingSize_ - end);
    std::memcpy(t.pending_.get() + end, data, first);
    std::memcpy(t.pending_.get(), data + first, bytes - first);
    t.pendingUsed_ += bytes;
    return bytes;
  }

  static size_t OnBodyUpload(char* buffer, size_t size, size_t count, void* user) {
    Transfer& t = *static_cast<Transfer*>(user);
    // Hands libcurl the next slice of the body. Returning 0 once everything is sent tells libcurl
    // the body ended.
    size_t n = std::min(t.request_.body.size() - t.bodySent_, size * count);
    std::memcpy(buffer, t.request_.body.data() + t.bodySent_, n);
    t.bodySent_ += n;
    return n;
  }

  static size_t OnFileUpload(char* buffer, size_t size, size_t count, void* user) {
    // Reads on from where Start positioned the file at uploadFrom. A 0 at end of file ends the
    // upload.
    return std::fread(buffer, 1, size * count, static_cast<Transfer*>(user)->file_);
  }

  // The clock of a running transfer: false (with the failure set) when it stalled
  // or ran too long. Time spent paused for the script counts for neither.
  static bool ClockOk(Transfer& t, int64_t now) {
    // While the transfer is paused for the script, neither limit applies.
    if (t.paused_) return true;
    if (now - t.lastMove_ > t.limits_.stallMs) {
      t.Fail(Failure::Stall, "no data for " + std::to_string(t.limits_.stallMs) + " ms");
      return false;
    }
    // Example: started at 0, now at 40 minutes, with 15 minutes paused, gives 25 minutes, which is
    // within the default 30.
    if (now - t.started_ - t.blocked_ > t.limits_.totalMs) {
      t.Fail(Failure::Total, "the transfer took longer than " + std::to_string(t.limits_.totalMs) + " ms");
      return false;
    }
    return true;
  }

  // libcurl calls this regularly, also while nothing moves, which lets the stall clock run out. A
  // non-zero return aborts the transfer with the failure ClockOk recorded.
  static int OnProgress(void* user, curl_off_t, curl_off_t downloaded, curl_off_t uploadTotal, curl_off_t uploaded) {
    Transfer& t = *static_cast<Transfer*>(user);
    int64_t now = NowMs();
    // Download and upload bytes together count as movement, so an upload alone keeps the stall
    // clock going.
    uint64_t moved = static_cast<uint64_t>(downloaded) + static_cast<uint64_t>(uploaded);
    if (moved != t.lastMoved_) {
      t.lastMoved_ = moved;
      t.lastMove_ = now;
    }
    // The author's callback runs only when the uploaded count changed, not on every call.
    if (static_cast<uint64_t>(uploaded) != t.uploaded_) {
      t.uploaded_ = static_cast<uint64_t>(uploaded);
      if (t.request_.onUploadProgress)
        t.request_.onUploadProgress(static_cast<uint64_t>(uploadTotal), static_cast<uint64_t>(uploaded));
    }
    return ClockOk(t, now) ? 0 : 1;
  }
};

// ---- the driver ------------------------------------------------------------------

// The loop's watch on one of libcurl's sockets.
struct CurlDriver::Watch {
  std::unique_ptr<QSocketNotifier> read, write;
};

CurlDriver::CurlDriver(Drive drive) {
  InitCurl();
  multi_ = curl_multi_init();
  easy_ = curl_easy_init();
  QCoreApplication* app = QCoreApplication::instance();
  // The desktop loop can drive transfers only when an application object exists and this is its
  // thread. Otherwise WaitOnce waits on libcurl's own poll.
  loop_ = app && QThread::currentThread() == app->thread();
  watchSockets_ = loop_ && drive == Drive::Sockets;
  timer_ = std::make_unique<QTimer>();
  timer_->setSingleShot(true);
  // The single-shot timer carries the time-out libcurl asks for. On expiry, libcurl is told with
  // CURL_SOCKET_TIMEOUT.
  QObject::connect(timer_.get(), &QTimer::timeout, [this] { Act(CURL_SOCKET_TIMEOUT, 0); });
  watchdog_ = std::make_unique<QTimer>();
  watchdog_->setInterval(kWatchdogMs);
  QObject::connect(watchdog_.get(), &QTimer::timeout, [this] { Watchdog(); });
  // Socket and timer callbacks are registered only in socket mode. Polling drives libcurl through
  // curl_multi_poll and curl_multi_perform instead.
  if (watchSockets_ && multi_) {
    curl_multi_setopt(multi_, CURLMOPT_SOCKETFUNCTION, &CurlDriver::OnSocket);
    curl_multi_setopt(multi_, CURLMOPT_SOCKETDATA, this);
    curl_multi_setopt(multi_, CURLMOPT_TIMERFUNCTION, &CurlDriver::OnTimer);
    curl_multi_setopt(multi_, CURLMOPT_TIMERDATA, this);
  }
}

CurlDriver::~CurlDriver() {
  // Held here: cancelling drops the driver's own reference.
  if (std::shared_ptr<Transfer> running = running_) running->Cancel();
  if (easy_) curl_easy_cleanup(static_cast<CURL*>(easy_));
  if (multi_) curl_multi_cleanup(static_cast<CURLM*>(multi_));
  for (auto& [socket, watch] : watches_) delete watch;
}

// socketData is the Watch attached with curl_multi_assign, so a socket's notifiers are found
// without a lookup.
int CurlDriver::OnSocket(void*, int socket, int what, void* user, void* socketData) {
  CurlDriver& driver = *static_cast<CurlDriver*>(user);
  auto* watch = static_cast<Watch*>(socketData);
  if (what == CURL_POLL_REMOVE) {
    if (watch) {
      // The notifier may be the one whose signal is running: disable now, delete later.
      for (QSocketNotifier* n : {watch->read.release(), watch->write.release()})
        if (n) {
          n->setEnabled(false);
          n->deleteLater();
        }
      driver.watches_.erase(socket);
      delete watch;
      // Clearing the assignment keeps libcurl from handing back the deleted Watch.
      curl_multi_assign(static_cast<CURLM*>(driver.multi_), socket, nullptr);
    }
    return 0;
  }
  // On the first call for a socket, a read and a write notifier are made, each routed to Act with
  // its own event flag.
  if (!watch) {
    watch = new Watch;
    driver.watches_[socket] = watch;
    curl_multi_assign(static_cast<CURLM*>(driver.multi_), socket, watch);
    watch->read = std::make_unique<QSocketNotifier>(socket, QSocketNotifier::Read);
    watch->write = std::make_unique<QSocketNotifier>(socket, QSocketNotifier::Write);
    QObject::connect(watch->read.get(), &QSocketNotifier::activated,
                     [&driver, socket] { driver.Act(socket, CURL_CSELECT_IN); });
    QObject::connect(watch->write.get(), &QSocketNotifier::activated,
                     [&driver, socket] { driver.Act(socket, CURL_CSELECT_OUT); });
  }
  // Enables just the directions libcurl asked for; CURL_POLL_OUT, for example, disables read and
  // enables write.
  watch->read->setEnabled(what == CURL_POLL_IN || what == CURL_POLL_INOUT);
  watch->write->setEnabled(what == CURL_POLL_OUT || what == CURL_POLL_INOUT);
  return 0;
}

int CurlDriver::OnTimer(void*, long milliseconds, void* user) {
  CurlDriver& driver = *static_cast<CurlDriver*>(user);
  // A negative time means libcurl wants no time-out. The value is capped to the int range QTimer
  // takes.
  if (milliseconds < 0)
    driver.timer_->stop();
  else
    driver.timer_->start(static_cast<int>(std::min<long>(milliseconds, 0x7FFFFFFF)));
  return 0;
}

void CurlDriver::Act(int socket, int events) {
  int running = 0;
  // Tells libcurl which socket is ready or that its timer ran out, then ends any finished
  // transfer.
  curl_multi_socket_action(static_cast<CURLM*>(multi_), socket, events, &running);
  Collect();
}

void CurlDriver::Collect() {
  int left = 0;
  while (CURLMsg* message = curl_multi_info_read(static_cast<CURLM*>(multi_), &left)) {
    // Only DONE messages count, and only while a transfer runs. The local copy keeps the transfer
    // alive after Stop resets running_.
    if (message->msg != CURLMSG_DONE || !running_) continue;
    std::shared_ptr<Transfer> transfer = running_;
    CURLcode code = message->data.result;
    Stop(*transfer);
    if (code != CURLE_OK) {
      // libcurl's detailed error buffer is preferred over the generic text for the code. Either
      // one is scrubbed because it may contain the user name or password.
      std::string text = transfer->error_[0] ? transfer->error_ : curl_easy_strerror(code);
      transfer->Fail(FailureOf(code), Scrub(text, transfer->request_));
    }
    transfer->Finish();
  }
}

void CurlDriver::Watchdog() {
  // Called by the watchdog timer in socket mode and on each polling turn. ClockOk records the
  // failure itself, so the transfer then only needs to be stopped and finished.
  if (!running_) return;
  std::shared_ptr<Transfer> transfer = running_;
  if (TransferCallbacks::ClockOk(*transfer, NowMs())) return;
  Stop(*transfer);
  transfer->Finish();
}

void CurlDriver::WaitOnce() {
  if (watchSockets_) {
    // Returns after handling what arrived: a socket, a timer, a window event.
    QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    return;
  }
  // Polling: the loop's waiting events run between short waits on libcurl's sockets.
  if (loop_) QCoreApplication::processEvents(QEventLoop::AllEvents);
  int running = 0;
  // Waits at most 10 ms when a loop exists, so windows stay responsive, and 250 ms otherwise. The
  // wait is followed by the work that is ready, then by the end and clock checks.
  curl_multi_poll(static_cast<CURLM*>(multi_), nullptr, 0, loop_ ? kPollMs : kWatchdogMs, nullptr);
  curl_multi_perform(static_cast<CURLM*>(multi_), &running);
  Collect();
  Watchdog();
}

void CurlDriver::Stop(Transfer& transfer) {
  // Only the running transfer is stopped; for any other the call does nothing. The moved-out
  // reference keeps the transfer alive to the end of this call.
  if (running_.get() != &transfer) return;
  std::shared_ptr<Transfer> keep = std::move(running_);
  curl_multi_remove_handle(static_cast<CURLM*>(multi_), static_cast<CURL*>(easy_));
  watchdog_->stop();
}

void CurlDriver::Start(const std::shared_ptr<Transfer>& transfer) {
  // One easy handle serves one transfer at a time, so a transfer that is running is cancelled
  // first.
  if (std::shared_ptr<Transfer> running = running_) running->Cancel();
  Transfer& t = *transfer;
  CURL* curl = static_cast<CURL*>(easy_);
  if (!curl || !multi_) {
    t.Fail(Failure::Other, "libcurl could not make a handle");
    t.Finish();
    return;
  }
  const TransferRequest& r = t.request_;
  // Resetting clears every option of the previous transfer but keeps the handle's open
  // connections.
  curl_easy_reset(curl);
  if (!r.uploadFile.empty()) {
    t.file_ = std::fopen(r.uploadFile.c_str(), "rb");
    int64_t size = -1;
    // The size comes from seeking to the end. Example: a 10 000-byte file uploaded from byte 4 000
    // announces 6 000 bytes.
    if (t.file_ && fseeko(t.file_, 0, SEEK_END) == 0) size = ftello(t.file_);
    if (!t.file_ || size < 0 || static_cast<uint64_t>(size) < r.uploadFrom ||
        fseeko(t.file_, static_cast<off_t>(r.uploadFrom), SEEK_SET) != 0) {
      t.Fail(Failure::Other, "the local file " + r.uploadFile + " cannot be read from byte " + std::to_string(r.uploadFrom));
      t.Finish();
      return;
    }
    curl_easy_setopt(curl, CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(curl, CURLOPT_READFUNCTION, &TransferCallbacks::OnFileUpload);
    curl_easy_setopt(curl, CURLOPT_READDATA, &t);
    curl_easy_setopt(curl, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(size - static_cast<int64_t>(r.uploadFrom)));
  }
  curl_easy_setopt(curl, CURLOPT_URL, r.url.c_str());
  // Only http, https and ftp are allowed, for the first URL and for every redirect.
  curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https,ftp");
  curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https,ftp");
  curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
  curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, t.limits_.connectMs);
  curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, r.followRedirects ? 1L : 0L);
  curl_easy_setopt(curl, CURLOPT_MAXREDIRS, t.limits_.maxRedirects);
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  // error_ lives in the Transfer, which running_ keeps alive while libcurl may write to it.
  curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, t.error_);
  curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, &TransferCallbacks::OnProgress);
  curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &t);
  curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, &TransferCallbacks::OnHeader);
  curl_easy_setopt(curl, CURLOPT_HEADERDATA, &t);
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &TransferCallbacks::OnBody);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &t);
  curl_easy_setopt(curl, CURLOPT_BUFFERSIZE, 256L * 1024);
  if (!r.user.empty()) curl_easy_setopt(curl, CURLOPT_USERNAME, r.user.c_str());
  if (!r.password.empty()) curl_easy_setopt(curl, CURLOPT_PASSWORD, r.password.c_str());
  if (r.connectOnly) curl_easy_setopt(curl, CURLOPT_CONNECT_ONLY, 1L);
  if (!r.referrer.empty()) curl_easy_setopt(curl, CURLOPT_REFERER, r.referrer.c_str());
  curl_slist* headers = nullptr;
  // Splits the header text at LF, dropping a trailing CR and empty lines: "A: 1\r\nB: 2\n" gives
  // "A: 1" and "B: 2".
  for (size_t start = 0; start < r.headers.size();) {
    size_t end = r.headers.find('\n', start);
    if (end == std::string::npos) end = r.headers.size();
    std::string line = r.headers.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty()) headers = curl_slist_append(headers, line.c_str());
    start = end + 1;
  }
  // The lists are kept in the Transfer, whose destructor frees them, because libcurl uses them
  // until the transfer ends.
  t.headers_ = headers;
  if (headers) curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
  curl_slist* quote = nullptr;
  curl_slist* preQuote = nullptr;
  for (const std::string& command : r.quote) quote = curl_slist_append(quote, command.c_str());
  for (const std::string& command : r.preQuote) preQuote = curl_slist_append(preQuote, command.c_str());
  t.quote_ = quote;
  t.preQuote_ = preQuote;
  if (quote) curl_easy_setopt(curl, CURLOPT_QUOTE, quote);
  if (preQuote) curl_easy_setopt(curl, CURLOPT_PREQUOTE, preQuote);
  if (r.nobody) curl_easy_setopt(curl, CURLOPT_NOBODY, 1L);
  if (r.ascii) curl_easy_setopt(curl, CURLOPT_TRANSFERTEXT, 1L);
  if (!r.body.empty()) {
    curl_easy_setopt(curl, CURLOPT_POST, 1L);
    curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(r.body.size()));
    curl_easy_setopt(curl, CURLOPT_READFUNCTION, &TransferCallbacks::OnBodyUpload);
    curl_easy_setopt(curl, CURLOPT_READDATA, &t);
  }
  // A verb changes the request only when the options do not already give it: empty or GET is the
  // default, and POST with a body is already set. HEAD becomes NOBODY; any other verb is sent as a
  // custom request.
  if (!r.verb.empty() && r.verb != "GET" && !(r.verb == "POST" && !r.body.empty())) {
    if (r.verb == "HEAD")
      curl_easy_setopt(curl, CURLOPT_NOBODY, 1L);
    else
      curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, r.verb.c_str());
  }

  // Both clocks start before the handle is added, so stall and total time are measured from here.
  t.started_ = t.lastMove_ = NowMs();
  t.driver_ = this;
  running_ = transfer;
  // If libcurl refuses the handle, running_ is cleared again and the transfer ends as failed at
  // once.
  if (curl_multi_add_handle(static_cast<CURLM*>(multi_), curl) != CURLM_OK) {
    running_.reset();
    t.Fail(Failure::Other, "libcurl refused the transfer");
    t.Finish();
    return;
  }
  // In polling mode WaitOnce calls Watchdog itself, so the timer is needed only here.
  if (watchSockets_) watchdog_->start();
}

}  // namespace net
