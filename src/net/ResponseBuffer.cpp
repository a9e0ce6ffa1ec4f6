// The inet response buffer (see ResponseBuffer.h).
#include "net/ResponseBuffer.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>

namespace net {

namespace {

constexpr size_t kHugePage = 2 * 1024 * 1024;

// E.g. RoundUp(5 MiB, 2 MiB) is 6 MiB.
size_t RoundUp(size_t bytes, size_t unit) { return (bytes + unit - 1) / unit * unit; }

void* Map(size_t bytes) {
  void* block = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  // A failed mapping surfaces as std::bad_alloc, like a failed realloc.
  if (block == MAP_FAILED) throw std::bad_alloc();
  ::madvise(block, bytes, MADV_HUGEPAGE);  // a hint: without huge pages it works the same
  return block;
}

}  // namespace

ResponseBuffer::~ResponseBuffer() { Release(); }

ResponseBuffer::ResponseBuffer(ResponseBuffer&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)),
      size_(std::exchange(other.size_, 0)),
      capacity_(std::exchange(other.capacity_, 0)),
      mapped_(std::exchange(other.mapped_, false)) {}

ResponseBuffer& ResponseBuffer::operator=(ResponseBuffer&& other) noexcept {
  if (this != &other) {
    Release();
    data_ = std::exchange(other.data_, nullptr);
    size_ = std::exchange(other.size_, 0);
    capacity_ = std::exchange(other.capacity_, 0);
    mapped_ = std::exchange(other.mapped_, false);
  }
  return *this;
}

void ResponseBuffer::Release() {
  // The block goes back the way it was obtained; free also takes the null of an empty buffer.
  if (mapped_)
    ::munmap(data_, capacity_);
  else
    std::free(data_);
  data_ = nullptr;
  size_ = capacity_ = 0;
  mapped_ = false;
}

void ResponseBuffer::Reserve(size_t bytes) {
  if (bytes <= capacity_) return;
  if (bytes < kMapFrom) {
    // Below kMapFrom the block stays on the heap, and realloc copies the contents when it moves.
    void* grown = std::realloc(data_, bytes);
    if (!grown) throw std::bad_alloc();
    data_ = static_cast<char*>(grown);
    capacity_ = bytes;
    return;
  }
  size_t mapped = RoundUp(bytes, kHugePage);
  if (mapped_) {
    // An existing mapping grows by remapping its pages, so the bytes are not copied.
    void* moved = ::mremap(data_, capacity_, mapped, MREMAP_MAYMOVE);
    if (moved == MAP_FAILED) throw std::bad_alloc();
    ::madvise(moved, mapped, MADV_HUGEPAGE);
    data_ = static_cast<char*>(moved);
  } else {
    // The first time past kMapFrom the bytes are copied once into a new mapping; the buffer does
    // not return to the heap after that.
    char* block = static_cast<char*>(Map(mapped));
    if (size_) std::memcpy(block, data_, size_);
    std::free(data_);
    data_ = block;
    mapped_ = true;
  }
  capacity_ = mapped;
}

char* ResponseBuffer::Extend(size_t count) {
  // Capacity at least doubles: size and capacity of 3 MiB plus one byte reserves 6 MiB, which
  // becomes a mapping. Earlier pointers are valid only until the next growth, as the block may
  // move.
  if (size_ + count > capacity_) Reserve(std::max(size_ + count, capacity_ * 2));
  char* end = data_ + size_;
  size_ += count;
  return end;
}

}  // namespace net
