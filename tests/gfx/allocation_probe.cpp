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

void* operator new(size_t size) { return Allocate(size); }
void* operator new[](size_t size) { return Allocate(size); }
void operator delete(void* block) noexcept { std::free(block); }
void operator delete[](void* block) noexcept { std::free(block); }
void operator delete(void* block, size_t) noexcept { std::free(block); }
void operator delete[](void* block, size_t) noexcept { std::free(block); }

namespace gfxtest {

AllocationProbe::AllocationProbe() {
  largest = 0;
  watching = true;
}
AllocationProbe::~AllocationProbe() { watching = false; }
size_t AllocationProbe::Largest() const { return largest.load(); }

}  // namespace gfxtest
