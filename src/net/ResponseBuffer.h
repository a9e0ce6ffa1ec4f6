// The response buffer of the inet command: the bytes "read" took from the current
// request, in one block that grows by doubling.
//
// Invariant: `size_ <= capacity_`; a block of kMapFrom bytes or more is its own
// mapping, asked to use the system's huge pages: a download of hundreds of megabytes
// then costs a few hundred page faults instead of tens of thousands, and grows
// without copying (the pages are moved, not the bytes).
#pragma once
#include <cstddef>
#include <string_view>

namespace net {

class ResponseBuffer {
 public:
  static constexpr size_t kMapFrom = 4 * 1024 * 1024;

  ResponseBuffer() = default;
  ~ResponseBuffer();
  ResponseBuffer(ResponseBuffer&& other) noexcept;
  ResponseBuffer& operator=(ResponseBuffer&& other) noexcept;
  ResponseBuffer(const ResponseBuffer&) = delete;
  ResponseBuffer& operator=(const ResponseBuffer&) = delete;

  size_t size() const { return size_; }
  size_t capacity() const { return capacity_; }
  std::string_view view() const { return {data_, size_}; }

  // Makes room for at least `bytes` in all; throws std::bad_alloc when the system refuses.
  void Reserve(size_t bytes);
  // Adds `count` bytes at the end and returns where they go (to be written at once).
  char* Extend(size_t count);

 private:
  void Release();
  char* data_ = nullptr;
  size_t size_ = 0;
  size_t capacity_ = 0;
  bool mapped_ = false;
};

}  // namespace net
