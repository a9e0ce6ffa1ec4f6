// Transfers over libcurl on a worker thread (see Transfer.h): the options every
// transfer gets (protocols, certificate checks, time-outs, redirects, size limit),
// the callbacks that hand body bytes and the head to the script thread, and the wait
// of the script thread with the desktop loop running.
#include "net/Transfer.h"

#include <curl/curl.h>

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QThread>
#include <chrono>
#include <cstdio>
#include <cstring>

namespace net {

namespace {

// How far the worker reads ahead of the script before it waits for the script.
constexpr size_t kReadAhead = 4 * 1024 * 1024;

int64_t NowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

struct CurlGlobal {
  CurlGlobal() { curl_global_init(CURL_GLOBAL_DEFAULT); }
};

void InitCurl() { static CurlGlobal once; }

}  // namespace

// ---- waiting on the script thread --------------------------------------------

void WakeScriptThread() {
  QCoreApplication* app = QCoreApplication::instance();
  if (!app) return;
  if (QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance(app->thread())) dispatcher->wakeUp();
}

void WaitScript(std::unique_lock<std::mutex>& lock, std::condition_variable& changed,
                const std::function<bool()>& ready) {
  QCoreApplication* app = QCoreApplication::instance();
  if (!app || QThread::currentThread() != app->thread()) {
    changed.wait(lock, ready);
    return;
  }
  while (!ready()) {
    lock.unlock();
    // Returns after handling what arrived; a wake from the worker ends the block.
    QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    lock.lock();
  }
}

// ---- redaction -------------------------------------------------------------

std::string RedactUrl(const std::string& url) {
  size_t scheme = url.find("://");
  size_t start = scheme == std::string::npos ? 0 : scheme + 3;
  size_t end = url.find_first_of("/?#", start);
  if (end == std::string::npos) end = url.size();
  size_t at = url.rfind('@', end);
  if (at == std::string::npos || at < start) return url;
  return url.substr(0, start) + url.substr(at + 1);
}

void TellAuthor(const std::string& what) {
  std::string line = "razivoriz: " + what + "\n";
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fflush(stderr);
}

// ---- the transfer ----------------------------------------------------------

Transfer::Transfer(TransferRequest request, TransferLimits limits)
    : request_(std::move(request)), limits_(limits) {}

void Transfer::Wake() {
  changed_.notify_all();
  WakeScriptThread();
}

template <typename Pred>
void Transfer::WaitFor(std::unique_lock<std::mutex>& lock, Pred ready) {
  WaitScript(lock, changed_, ready);
}

void Transfer::WaitHead() {
  std::unique_lock lock(mutex_);
  WaitFor(lock, [this] { return headReady_ || done_; });
}

void Transfer::WaitDone() {
  std::unique_lock lock(mutex_);
  WaitFor(lock, [this] { return done_; });
}

bool Transfer::Read(size_t count, std::string& out) {
  std::unique_lock lock(mutex_);
  WaitFor(lock, [&] { return done_ || pendingUsed_ >= count; });
  if (pendingUsed_ == 0 && failure_ != Failure::None) return false;
  size_t take = std::min(count, pendingUsed_);
  size_t first = std::min(take, pendingSize_ - pendingStart_);
  out.append(pending_.get() + pendingStart_, first);
  out.append(pending_.get(), take - first);
  pendingStart_ = pendingSize_ ? (pendingStart_ + take) % pendingSize_ : 0;
  pendingUsed_ -= take;
  if (pendingUsed_ == 0) pendingStart_ = 0;
  changed_.notify_all();  // the worker may wait for room
  return true;
}

size_t Transfer::Available() {
  std::unique_lock lock(mutex_);
  WaitFor(lock, [this] { return done_ || pendingUsed_ > 0; });
  return pendingUsed_;
}

void Transfer::Cancel() {
  std::lock_guard lock(mutex_);
  cancel_ = true;
  changed_.notify_all();
}

bool Transfer::headReady() const {
  std::lock_guard lock(mutex_);
  return headReady_;
}
bool Transfer::done() const {
  std::lock_guard lock(mutex_);
  return done_;
}
bool Transfer::failed() const {
  std::lock_guard lock(mutex_);
  return failure_ != Failure::None;
}
Failure Transfer::failure() const {
  std::lock_guard lock(mutex_);
  return failure_;
}
std::string Transfer::failureText() const {
  std::lock_guard lock(mutex_);
  return failureText_;
}
HttpHead Transfer::head() const {
  std::lock_guard lock(mutex_);
  return headReady_ ? head_ : HttpHead();
}
uint64_t Transfer::uploaded() const {
  std::lock_guard lock(mutex_);
  return uploaded_;
}
int Transfer::status() const {
  std::lock_guard lock(mutex_);
  return headReady_ ? head_.status() : 0;
}

// The callbacks libcurl calls on the worker thread.
struct TransferCallbacks {
  static void Fail(Transfer& t, Failure failure, std::string text) {
    if (t.failure_ == Failure::None) {
      t.failure_ = failure;
      t.failureText_ = std::move(text);
    }
  }

  static void HeadDone(Transfer& t) {
    if (t.headReady_) return;
    t.head_ = t.building_;
    t.headReady_ = true;
    t.Wake();
  }

  static size_t OnHeader(char* data, size_t size, size_t count, void* user) {
    Transfer& t = *static_cast<Transfer*>(user);
    std::lock_guard lock(t.mutex_);
    if (t.cancel_) return 0;
    std::string_view line(data, size * count);
    if (t.headReady_) return size * count;  // trailers
    if (t.building_.raw().empty() && line.substr(0, 5) != "HTTP/") return size * count;  // not HTTP (ftp replies)
    switch (t.building_.AddLine(line)) {
      case HttpHead::Step::Refused:
        Fail(t, Failure::Protocol, "the head of the answer is too long");
        return 0;
      case HttpHead::Step::Complete:
        if (t.building_.Interim(t.request_.followRedirects)) break;
        if (std::optional<std::string> length = t.building_.Field("Content-Length")) {
          std::optional<uint64_t> bytes = ParseContentLength(*length);
          if (bytes && *bytes > t.limits_.maxBytes) {
            Fail(t, Failure::TooBig, "the answer announces " + *length + " bytes, more than the limit of " +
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
    std::unique_lock lock(t.mutex_);
    if (t.cancel_) return 0;
    HeadDone(t);
    if (t.received_ + bytes > t.limits_.maxBytes) {
      Fail(t, Failure::TooBig, "the answer passed the size limit of " + std::to_string(t.limits_.maxBytes) + " bytes");
      return 0;
    }
    t.received_ += bytes;
    if (t.pendingUsed_ + bytes > t.pendingSize_ && t.pendingSize_ >= kReadAhead) {
      // The ring is full: wait until the script took at least half of it, so the
      // worker is woken once per megabytes, not once per read.
      int64_t since = NowMs();
      t.changed_.wait(lock, [&t] { return t.cancel_ || t.pendingUsed_ <= t.pendingSize_ / 2; });
      // Waiting for the script is neither a stall nor part of the transfer's time.
      int64_t now = NowMs();
      t.blocked_ += now - since;
      t.lastMove_ = now;
      if (t.cancel_) return 0;
    }
    if (t.pendingUsed_ + bytes > t.pendingSize_) GrowRing(t, t.pendingUsed_ + bytes);
    size_t end = (t.pendingStart_ + t.pendingUsed_) % t.pendingSize_;
    size_t first = std::min(bytes, t.pendingSize_ - end);
    std::memcpy(t.pending_.get() + end, data, first);
    std::memcpy(t.pending_.get(), data + first, bytes - first);
    t.pendingUsed_ += bytes;
    t.Wake();
    return bytes;
  }

  static size_t OnUpload(char* buffer, size_t size, size_t count, void* user) {
    auto& source = *static_cast<std::pair<const std::string*, size_t>*>(user);
    size_t left = source.first->size() - source.second;
    size_t n = std::min(left, size * count);
    std::memcpy(buffer, source.first->data() + source.second, n);
    source.second += n;
    return n;
  }

  static size_t OnFileUpload(char* buffer, size_t size, size_t count, void* user) {
    return std::fread(buffer, 1, size * count, static_cast<FILE*>(user));
  }

  static int OnProgress(void* user, curl_off_t, curl_off_t downloaded, curl_off_t uploadTotal, curl_off_t uploaded) {
    Transfer& t = *static_cast<Transfer*>(user);
    std::lock_guard lock(t.mutex_);
    if (t.cancel_) return 1;
    if (static_cast<uint64_t>(uploaded) != t.uploaded_) {
      t.uploaded_ = static_cast<uint64_t>(uploaded);
      if (t.request_.onUploadProgress)
        t.request_.onUploadProgress(static_cast<uint64_t>(uploadTotal), static_cast<uint64_t>(uploaded));
    }
    int64_t now = NowMs();
    uint64_t moved = static_cast<uint64_t>(downloaded) + static_cast<uint64_t>(uploaded);
    if (moved != t.lastMoved_) {
      t.lastMoved_ = moved;
      t.lastMove_ = now;
    } else if (now - t.lastMove_ > t.limits_.stallMs) {
      Fail(t, Failure::Stall, "no data for " + std::to_string(t.limits_.stallMs) + " ms");
      return 1;
    }
    if (now - t.started_ - t.blocked_ > t.limits_.totalMs) {
      Fail(t, Failure::Total, "the transfer took longer than " + std::to_string(t.limits_.totalMs) + " ms");
      return 1;
    }
    return 0;
  }
};

void Transfer::EndUnstarted(Failure failure, const std::string& text) {
  std::lock_guard lock(mutex_);
  TransferCallbacks::Fail(*this, failure, text);
  done_ = true;
  Wake();
}

namespace {

Failure FailureOf(CURLcode code) {
  switch (code) {
    case CURLE_UNSUPPORTED_PROTOCOL: return Failure::Refused;
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
    case CURLE_COULDNT_CONNECT: return Failure::Connect;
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
  for (const std::string* secret : {&request.password, &request.user}) {
    if (secret->size() < 2) continue;
    for (size_t at = text.find(*secret); at != std::string::npos; at = text.find(*secret, at))
      text.replace(at, secret->size(), "***");
  }
  return text;
}

}  // namespace

void Transfer::Run(void* handle) {
  CURL* curl = static_cast<CURL*>(handle);
  curl_easy_reset(curl);
  {
    std::lock_guard lock(mutex_);
    started_ = lastMove_ = NowMs();
    if (cancel_) {
      TransferCallbacks::Fail(*this, Failure::Cancelled, "cancelled");
      done_ = true;
      Wake();
      return;
    }
  }
  char error[CURL_ERROR_SIZE] = {};
  curl_slist* headers = nullptr;
  curl_slist* quote = nullptr;
  curl_slist* preQuote = nullptr;
  FILE* file = nullptr;
  if (!request_.uploadFile.empty()) {
    file = std::fopen(request_.uploadFile.c_str(), "rb");
    int64_t size = -1;
    if (file && fseeko(file, 0, SEEK_END) == 0) size = ftello(file);
    if (!file || size < 0 || static_cast<uint64_t>(size) < request_.uploadFrom ||
        fseeko(file, static_cast<off_t>(request_.uploadFrom), SEEK_SET) != 0) {
      if (file) std::fclose(file);
      EndUnstarted(Failure::Other, "the local file " + request_.uploadFile + " cannot be read from byte " +
                                       std::to_string(request_.uploadFrom));
      return;
    }
    curl_easy_setopt(curl, CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(curl, CURLOPT_READFUNCTION, &TransferCallbacks::OnFileUpload);
    curl_easy_setopt(curl, CURLOPT_READDATA, file);
    curl_easy_setopt(curl, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(size - static_cast<int64_t>(request_.uploadFrom)));
  }
  for (const std::string& command : request_.quote) quote = curl_slist_append(quote, command.c_str());
  for (const std::string& command : request_.preQuote) preQuote = curl_slist_append(preQuote, command.c_str());
  if (quote) curl_easy_setopt(curl, CURLOPT_QUOTE, quote);
  if (preQuote) curl_easy_setopt(curl, CURLOPT_PREQUOTE, preQuote);
  if (request_.nobody) curl_easy_setopt(curl, CURLOPT_NOBODY, 1L);
  if (request_.ascii) curl_easy_setopt(curl, CURLOPT_TRANSFERTEXT, 1L);
  std::pair<const std::string*, size_t> upload{&request_.body, 0};

  curl_easy_setopt(curl, CURLOPT_URL, request_.url.c_str());
  curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https,ftp");
  curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https,ftp");
  curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
  curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, limits_.connectMs);
  curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, request_.followRedirects ? 1L : 0L);
  curl_easy_setopt(curl, CURLOPT_MAXREDIRS, limits_.maxRedirects);
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, error);
  curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, &TransferCallbacks::OnProgress);
  curl_easy_setopt(curl, CURLOPT_XFERINFODATA, this);
  curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, &TransferCallbacks::OnHeader);
  curl_easy_setopt(curl, CURLOPT_HEADERDATA, this);
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &TransferCallbacks::OnBody);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, this);
  curl_easy_setopt(curl, CURLOPT_BUFFERSIZE, 256L * 1024);
  if (!request_.user.empty()) curl_easy_setopt(curl, CURLOPT_USERNAME, request_.user.c_str());
  if (!request_.password.empty()) curl_easy_setopt(curl, CURLOPT_PASSWORD, request_.password.c_str());
  if (request_.connectOnly) curl_easy_setopt(curl, CURLOPT_CONNECT_ONLY, 1L);
  if (!request_.referrer.empty()) curl_easy_setopt(curl, CURLOPT_REFERER, request_.referrer.c_str());
  size_t start = 0;
  const std::string& extra = request_.headers;
  while (start < extra.size()) {
    size_t end = extra.find('\n', start);
    if (end == std::string::npos) end = extra.size();
    std::string line = extra.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty()) headers = curl_slist_append(headers, line.c_str());
    start = end + 1;
  }
  if (headers) curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
  if (!request_.body.empty()) {
    curl_easy_setopt(curl, CURLOPT_POST, 1L);
    curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request_.body.size()));
    curl_easy_setopt(curl, CURLOPT_READFUNCTION, &TransferCallbacks::OnUpload);
    curl_easy_setopt(curl, CURLOPT_READDATA, &upload);
  }
  if (!request_.verb.empty() && request_.verb != "GET" && !(request_.verb == "POST" && !request_.body.empty())) {
    if (request_.verb == "HEAD")
      curl_easy_setopt(curl, CURLOPT_NOBODY, 1L);
    else
      curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, request_.verb.c_str());
  }

  CURLcode code = curl_easy_perform(curl);
  curl_slist_free_all(headers);
  curl_slist_free_all(quote);
  curl_slist_free_all(preQuote);
  if (file) std::fclose(file);

  std::lock_guard lock(mutex_);
  if (code != CURLE_OK) {
    if (cancel_) TransferCallbacks::Fail(*this, Failure::Cancelled, "cancelled");
    std::string text = error[0] ? error : curl_easy_strerror(code);
    TransferCallbacks::Fail(*this, FailureOf(code), Scrub(text, request_));
  }
  if (failure_ == Failure::None && !headReady_) {
    // An answer without a body (or not HTTP): its head is whatever arrived.
    head_ = building_;
    headReady_ = true;
  }
  done_ = true;
  Wake();
}

// ---- the worker thread -----------------------------------------------------

CurlWorker::CurlWorker() {
  InitCurl();
  thread_ = std::thread([this] { Loop(); });
}

CurlWorker::~CurlWorker() {
  {
    std::lock_guard lock(mutex_);
    stop_ = true;
    if (running_) running_->Cancel();
    if (next_) next_->EndUnstarted(Failure::Cancelled, "cancelled");
    next_.reset();
    changed_.notify_all();
  }
  thread_.join();
}

void CurlWorker::Start(std::shared_ptr<Transfer> transfer) {
  std::lock_guard lock(mutex_);
  if (running_) running_->Cancel();
  if (next_) next_->EndUnstarted(Failure::Cancelled, "cancelled");  // replaced before it started
  next_ = std::move(transfer);
  changed_.notify_all();
}

void CurlWorker::Loop() {
  CURL* curl = curl_easy_init();
  std::unique_lock lock(mutex_);
  for (;;) {
    changed_.wait(lock, [this] { return stop_ || next_; });
    if (stop_ && !next_) break;
    running_ = std::move(next_);
    std::shared_ptr<Transfer> transfer = running_;
    lock.unlock();
    if (curl)
      transfer->Run(curl);
    else
      transfer->EndUnstarted(Failure::Other, "libcurl could not make a handle");
    lock.lock();
    running_.reset();
    if (stop_ && !next_) break;
  }
  lock.unlock();
  if (curl) curl_easy_cleanup(curl);
}

}  // namespace net
