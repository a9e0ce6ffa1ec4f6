// Computer and process facts on Linux (see SystemInfo.h).
#include "platform/SystemInfo.h"

#include <dlfcn.h>
#include <pwd.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string_view>

namespace platform {

// Returns the host name cut to capacity - 1 characters (capacity 5 turns "workstation" into
// "work"); capacity 0 leaves it whole, and a failed lookup gives an empty string.
std::string ComputerName(size_t capacity) {
  char name[256] = {};
  if (::gethostname(name, sizeof name - 1) != 0) return {};
  std::string text = name;
  if (capacity > 0 && text.size() > capacity - 1) text.resize(capacity - 1);
  return text;
}

std::string UserName() {
  long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
  // The password-entry buffer uses the size the system suggests, or 16384 bytes when it reports
  // none.
  std::string buffer(size > 0 ? static_cast<size_t>(size) : 16384, '\0');
  passwd entry{};
  passwd* found = nullptr;
  if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found)
    return found->pw_name;
  // When the user has no password entry, $USER is used, and an empty string when that is unset
  // too.
  const char* name = ::getenv("USER");
  return name ? name : "";
}

static bool FieldKiB(const std::string& meminfo, std::string_view field, uint64_t& value) {
  size_t at = 0;
  while ((at = meminfo.find(field, at)) != std::string::npos) {
    // The field counts only at the start of a line, so "Cached:" never matches inside
    // "SwapCached:".
    if (at == 0 || meminfo[at - 1] == '\n') {
      std::istringstream line(meminfo.substr(at + field.size()));
      return static_cast<bool>(line >> value);
    }
    at += field.size();
  }
  return false;
}

bool ParseMemoryInfo(const std::string& meminfo, MemoryStatus& status) {
  uint64_t total = 0, available = 0;
  if (!FieldKiB(meminfo, "MemTotal:", total) || total == 0) return false;
  // Without MemAvailable, free, cached and buffer memory together stand in for available memory.
  if (!FieldKiB(meminfo, "MemAvailable:", available)) {
    uint64_t freeKiB = 0, cached = 0, buffers = 0;
    FieldKiB(meminfo, "MemFree:", freeKiB);
    FieldKiB(meminfo, "Cached:", cached);
    FieldKiB(meminfo, "Buffers:", buffers);
    available = freeKiB + cached + buffers;
  }
  if (available > total) available = total;
  status.totalKiB = total;
  status.availableKiB = available;
  // For a total of 8000 KiB with 2000 available, the load is 6000 * 100 / 8000 = 75.
  status.loadPercent = static_cast<int>((total - available) * 100 / total);
  return true;
}

bool ReadMemoryStatus(MemoryStatus& status) {
  std::ifstream file("/proc/meminfo");
  if (!file) return false;
  std::ostringstream text;
  text << file.rdbuf();
  return ParseMemoryInfo(text.str(), status);
}

int LastErrorCode() { return errno; }

std::string ErrorMessage(int code) {
  // Unknown codes give no text and so an empty message; known ones end with "\r\n".
  const char* text = ::strerrordesc_np(code);
  if (!text) return {};
  return std::string(text) + "\r\n";
}

bool LoadLibrary(const std::string& file) {
  if (file.empty()) return false;
  return ::dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL) != nullptr;
}

void SetThreadPriority(ThreadPriority priority) {
  // Only the calling thread is changed, found by its kernel thread id. Low selects the idle class;
  // the other levels return to the normal class with nice -2 for high and 0 otherwise.
  pid_t thread = static_cast<pid_t>(::syscall(SYS_gettid));
  sched_param param{};
  if (priority == ThreadPriority::kLow) {
    ::sched_setscheduler(thread, SCHED_IDLE, &param);
    return;
  }
  ::sched_setscheduler(thread, SCHED_OTHER, &param);
  ::setpriority(PRIO_PROCESS, static_cast<id_t>(thread), priority == ThreadPriority::kHigh ? -2 : 0);
}

}  // namespace platform
