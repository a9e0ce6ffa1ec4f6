// The system clocks (see Clock.h). Both read CLOCK_MONOTONIC, which counts from
// system start and never jumps with the wall clock.
#include "platform/Clock.h"

#include <ctime>

namespace platform {

static int64_t MonotonicNanoseconds() {
  timespec now{};
  ::clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<int64_t>(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

uint32_t TickCount() { return static_cast<uint32_t>(MonotonicNanoseconds() / 1'000'000); }

int64_t PerformanceCounter() { return MonotonicNanoseconds() / 100; }

}  // namespace platform
