// Hands the compressor's steps from the match finder to the symbol coder in
// batches. Large inputs run the two stages on two threads (the coder follows a
// bounded queue of batches, so memory stays small); small inputs, or a system
// that cannot start a thread, code each batch at once on the calling thread.
// Either way the coder sees the same steps in the same order.
#pragma once
#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

#include "package/SymbolCoder.h"

namespace package::lzhuf {

class TokenPipe {
 public:
#if defined(RAZ_SMALL_BUFFERS)
  // Tiny batches and a low threshold, so that tests run the hand-over often.
  static constexpr size_t kBatch = 7;
  static constexpr size_t kThreadedFrom = 64;
  static constexpr size_t kMaxPending = 2;
#else
  static constexpr size_t kBatch = 1 << 14;        // steps per batch
  static constexpr size_t kThreadedFrom = 1 << 16;  // input bytes worth a second thread
  static constexpr size_t kMaxPending = 4;          // batches queued before the finder waits
#endif

  TokenPipe(SymbolCoder& coder, size_t inputSize) : coder_(coder) {
    batch_.reserve(kBatch);
    if (inputSize < kThreadedFrom) return;
    try {
      worker_ = std::thread([this] { CodeQueued(); });
    } catch (const std::system_error&) {
      // No thread to be had: code on this one.
    }
  }

  TokenPipe(const TokenPipe&) = delete;
  TokenPipe& operator=(const TokenPipe&) = delete;
  ~TokenPipe() {
    if (!worker_.joinable()) return;
    batch_.clear();  // left by an exception: stop the coder without coding more
    Close();
  }

  void Add(unsigned symbol, unsigned position = 0) {
    batch_.push_back({static_cast<uint16_t>(symbol), static_cast<uint16_t>(position)});
    if (batch_.size() == kBatch) Send();
  }

  // Codes every step added so far; the coder is idle afterwards. An exception the
  // coder met on its thread is thrown here.
  void Finish() {
    if (!batch_.empty()) Send();
    if (!worker_.joinable()) return;
    Close();
    if (failure_) std::rethrow_exception(failure_);
  }

 private:
  void Close() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      closed_ = true;
    }
    changed_.notify_all();
    worker_.join();
  }

  void Send() {
    if (!worker_.joinable()) {
      coder_.Code(batch_.data(), batch_.size());
      batch_.clear();
      return;
    }
    std::vector<Token> next;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      changed_.wait(lock, [this] { return pending_.size() < kMaxPending; });
      pending_.push_back(std::move(batch_));
      if (!spare_.empty()) {
        next = std::move(spare_.back());
        spare_.pop_back();
      }
    }
    changed_.notify_all();
    batch_ = std::move(next);
    batch_.clear();
    batch_.reserve(kBatch);
  }

  void CodeQueued() {
    for (;;) {
      std::vector<Token> batch;
      {
        std::unique_lock<std::mutex> lock(mutex_);
        changed_.wait(lock, [this] { return !pending_.empty() || closed_; });
        if (pending_.empty()) return;
        batch = std::move(pending_.front());
        pending_.pop_front();
      }
      changed_.notify_all();
      if (!failure_) {
        try {
          coder_.Code(batch.data(), batch.size());
        } catch (...) {
          failure_ = std::current_exception();  // the queue keeps draining
        }
      }
      batch.clear();
      std::lock_guard<std::mutex> lock(mutex_);
      spare_.push_back(std::move(batch));
    }
  }

  SymbolCoder& coder_;
  std::vector<Token> batch_;
  std::thread worker_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<std::vector<Token>> pending_;
  std::vector<std::vector<Token>> spare_;  // coded batches, for reuse
  bool closed_ = false;
  std::exception_ptr failure_;  // written by the coder thread only, read after join
};

}  // namespace package::lzhuf
