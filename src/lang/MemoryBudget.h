// The one budget for a script's data: variables and arrays, the statements being
// built, the calling statements saved by user function calls, and the event queue.
// Growth points ask before they grow (Fits, Take) and settle the exact change
// after it (Change), so the counting costs a comparison where something grows and
// nothing where texts are merely rewritten.
// Invariant: used() is what was taken and not given back; it passes limit() only by
// what a growth measured after the fact overshot (a text's capacity doubling), and
// then every further growth is refused until something is given back.
#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace lang {

class MemoryBudget {
 public:
  // Environment variable that sets the limit, in bytes (a K, M or G suffix counts
  // in binary units).
  static constexpr char kLimitVariable[] = "RAZIVORIZ_MEMORY_LIMIT";
  // The event queue holds at most 200 names of at most 255 bytes: it is counted at
  // that size from the start instead of entry by entry.
  static constexpr size_t kQueueBytes = 200 * (256 + 48);

  // With the limit from the environment, or the default.
  MemoryBudget() : MemoryBudget(ConfiguredLimit()) {}
  explicit MemoryBudget(size_t limit) : limit_(limit), used_(kQueueBytes) {}

  // A quarter of physical memory, and at most half of the address space the
  // process may use when that is limited.
  static size_t DefaultLimit();
  // RAZIVORIZ_MEMORY_LIMIT when it holds a positive size, else DefaultLimit().
  static size_t ConfiguredLimit();
  // A size in bytes with an optional K, M or G suffix; nothing when not a positive size.
  static std::optional<size_t> ParseSize(std::string_view text);

  size_t limit() const { return limit_ - reserve_; }
  void SetLimit(size_t limit) { limit_ = limit + reserve_; }
  size_t used() const { return used_; }
  // Bytes that may still be taken.
  size_t Available() const { return used_ < limit_ ? limit_ - used_ : 0; }

  bool Fits(size_t bytes) const { return bytes <= Available(); }
  // More is held than the limit allows (a growth measured after the fact overshot).
  bool Over() const { return used_ > limit_; }
  // Takes the bytes when they fit; otherwise takes nothing and remembers the refusal.
  bool Take(size_t bytes) {
    if (!Fits(bytes)) {
      Refuse();
      return false;
    }
    used_ += bytes;
    return true;
  }
  void Give(size_t bytes) { used_ = bytes < used_ ? used_ - bytes : 0; }
  // Settles a change measured after it happened (never refused).
  void Change(size_t before, size_t after) {
    if (after >= before) used_ += after - before;
    else Give(before - after);
  }

  // While a refusal is reported, the "error" handler runs inside the statement that
  // filled the budget: it may use a reserve of a sixteenth of the limit (at most
  // 16 MiB) beyond it. Returns false when the reserve is already open.
  bool OpenReserve() {
    if (reserve_ != 0) return false;
    reserve_ = limit_ / 16 < (size_t{16} << 20) ? limit_ / 16 : size_t{16} << 20;
    if (reserve_ > SIZE_MAX - limit_) reserve_ = SIZE_MAX - limit_;
    limit_ += reserve_;
    return reserve_ != 0;
  }
  void CloseReserve() {
    limit_ -= reserve_;
    reserve_ = 0;
  }

  // A growth was refused (or failed) and nobody has reported it yet.
  bool refused() const { return refused_; }
  void Refuse() { refused_ = attention_ = true; }
  void ClearRefusal() { refused_ = false; }

  // Something for the runner to settle after the line: a refusal nobody reported,
  // or statement texts that grew past the free allowance. One flag, so a line that
  // needs nothing costs one test.
  bool attention() const { return attention_; }
  void Attend() { attention_ = true; }
  void ClearAttention() { attention_ = refused_; }

 private:
  size_t limit_;  // the reserve included while it is open
  size_t reserve_ = 0;
  size_t used_;
  bool refused_ = false;
  bool attention_ = false;
};

// The capacity of a text kept inside the text object itself.
inline const size_t kInlineTextCapacity = std::string().capacity();

// The heap bytes a text holds (nothing while it fits inside the text object).
inline size_t HeapBytes(const std::string& text) {
  return text.capacity() > kInlineTextCapacity ? text.capacity() + 1 : 0;
}

// Statement texts up to this size are not counted: only a statement that grows
// beyond it takes from the budget for what it adds.
inline constexpr size_t FreeStatementBytes() {
#ifdef RAZ_SMALL_BUFFERS
  return 256;
#else
  return 64 * 1024;
#endif
}

// What one statement being built has taken beyond the free allowance; given back
// when it is done. `bigTexts` is raised when it takes anything, so that the runner
// whose texts grew releases their capacity once its line is done.
class StatementCharge {
 public:
  StatementCharge(MemoryBudget& budget, bool& bigTexts) : budget_(budget), bigTexts_(bigTexts) {}
  ~StatementCharge() {
    if (taken_ > 0) budget_.Give(taken_);
  }
  StatementCharge(const StatementCharge&) = delete;
  StatementCharge& operator=(const StatementCharge&) = delete;

  // A text of the statement now holds `size` bytes after growing by `added`.
  // Nothing is counted while it stays within the free allowance.
  bool Grew(size_t size, size_t added) {
    if (size <= FreeStatementBytes()) return true;
    return TakeSlow(added);
  }

 private:
  [[gnu::noinline]] bool TakeSlow(size_t added) {
    bigTexts_ = true;
    budget_.Attend();
    if (!budget_.Take(added)) return false;
    taken_ += added;
    return true;
  }

  MemoryBudget& budget_;
  bool& bigTexts_;
  size_t taken_ = 0;
};

}  // namespace lang
