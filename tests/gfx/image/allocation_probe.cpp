// The replaced operator new behind AllocationProbe.h: every allocation is noted
// (only its size, only while a probe is alive) and served by malloc.
#include <atomic>
#include <cstdlib>
#include <new>

#include "AllocationProbe.h"

namespace {

std::atomic<bool> watching{false};
std::atomic<size_t> largest{0};

void* Allocate(size_t size) {
  if (watching.load(std::memory_order_relaxed)) {
    size_t seen = largest.load(std::memory_order_relaxed);
    while (size > seen && !largest.compare_exchange_weak(seen, size, std::memory_order_relaxed)) {
    }
  }
  if (void* block = std::malloc(size == 0 ? 1 : size)) return block;
  throw std::bad_alloc();
}

}  // namespace

// Every unaligned form, so that no block is made by one allocator and freed by
// another (AddressSanitizer checks that the forms match).
void* operator new(size_t size) { return Allocate(size); }
void* operator new[](size_t size) { return Allocate(size); }
void* operator new(size_t size, const std::nothrow_t&) noexcept {
  try {
    return Allocate(size);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}
void* operator new[](size_t size, const std::nothrow_t& tag) noexcept { return operator new(size, tag); }
void operator delete(void* block) noexcept { std::free(block); }
void operator delete[](void* block) noexcept { std::free(block); }
void operator delete(void* block, size_t) noexcept { std::free(block); }
void operator delete[](void* block, size_t) noexcept { std::free(block); }
void operator delete(void* block, const std::nothrow_t&) noexcept { std::free(block); }
void operator delete[](void* block, const std::nothrow_t&) noexcept { std::free(block); }

namespace gfxtest {

AllocationProbe::AllocationProbe() {
  largest = 0;
  watching = true;
}
AllocationProbe::~AllocationProbe() { watching = false; }
size_t AllocationProbe::Largest() const { return largest.load(); }

}  // namespace gfxtest
