// A command word of the statement record: at most 31 bytes, kept inline so that
// filling the record copies no heap text (statement words are refilled for every
// statement run).
#pragma once
#include <array>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace lang {

class CommandWord {
 public:
  static constexpr size_t kMax = 31;

  CommandWord() = default;
  // Longer texts are cut to kMax bytes.
  CommandWord& operator=(std::string_view text) {
    size_ = static_cast<uint8_t>(text.size() < kMax ? text.size() : kMax);
    if (size_ > 0) std::memcpy(bytes_, text.data(), size_);
    return *this;
  }

  std::string_view view() const { return std::string_view(bytes_, size_); }
  operator std::string_view() const { return view(); }
  bool empty() const { return size_ == 0; }
  size_t size() const { return size_; }
  void clear() { size_ = 0; }

  friend bool operator==(const CommandWord& a, std::string_view b) { return a.view() == b; }

 private:
  char bytes_[kMax] = {};
  uint8_t size_ = 0;
};

static_assert(sizeof(CommandWord) == 32, "a word is copied as one 32-byte block");

// The six words of a statement.
using CommandRecordWords = std::array<CommandWord, 6>;

}  // namespace lang
