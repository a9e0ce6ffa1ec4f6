// The largest single allocation made through operator new while a probe is alive,
// so a test can show that a reader refuses short input before it allocates the
// size that input declares. The test executable replaces operator new for this
// (allocation_probe.cpp); allocations go on to malloc unchanged.
#pragma once
#include <cstddef>

namespace gfxtest {

class AllocationProbe {
 public:
  AllocationProbe();
  ~AllocationProbe();
  // The largest allocation since the probe was made, in bytes.
  size_t Largest() const;
};

}  // namespace gfxtest
