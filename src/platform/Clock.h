// The system clocks the engine reads: the millisecond tick count since system
// start and a high-resolution counter. The counter runs at a fixed 10 MHz (100 ns
// units), so (counter difference) x 200000 stays within 64 bits for 53 days.
#pragma once
#include <cstdint>

namespace platform {

inline constexpr int64_t kCounterFrequency = 10'000'000;

// Milliseconds since system start (wraps at 2^32, as a 32-bit tick count does).
uint32_t TickCount();
// The high-resolution counter: 100 ns units since system start.
int64_t PerformanceCounter();

}  // namespace platform
