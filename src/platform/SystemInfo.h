// Facts about the computer and the process that the system command reports, and
// the few process settings it changes, on Linux.
#pragma once
#include <cstdint>
#include <string>

namespace platform {

// The host name, cut to `capacity` - 1 characters as a fixed buffer would; empty
// on failure.
std::string ComputerName(size_t capacity);
// The login name of the user running the process; empty when unknown.
std::string UserName();

struct MemoryStatus {
  int loadPercent = 0;        // share of physical memory in use
  uint64_t totalKiB = 0;      // physical memory
  uint64_t availableKiB = 0;  // memory available to new programs without swapping
};
// Parses the text of /proc/meminfo; false when MemTotal is missing.
bool ParseMemoryInfo(const std::string& meminfo, MemoryStatus& status);
bool ReadMemoryStatus(MemoryStatus& status);

// The error code of the latest failed system call of this thread (errno).
int LastErrorCode();
// The system's text for an error code followed by CR LF; empty when the code has
// no text.
std::string ErrorMessage(int code);

// Loads a shared library and keeps it loaded; false when it cannot be loaded.
bool LoadLibrary(const std::string& file);

enum class ThreadPriority { kHigh, kNormal, kLow };
// Changes the scheduling of the calling thread: high is nice -2 (needs the right to
// raise priority; silently unchanged without it), normal is nice 0, low is SCHED_IDLE.
void SetThreadPriority(ThreadPriority priority);

}  // namespace platform
