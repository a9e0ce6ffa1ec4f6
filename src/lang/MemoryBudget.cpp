// The limit of the script data budget: from the environment, or from the machine.
#include "lang/MemoryBudget.h"

#include <sys/resource.h>
#include <unistd.h>

#include <cstdlib>
#include <limits>

namespace lang {

size_t MemoryBudget::DefaultLimit() {
  const long pages = sysconf(_SC_PHYS_PAGES);
  const long pageSize = sysconf(_SC_PAGE_SIZE);
  size_t limit = pages > 0 && pageSize > 0
                     ? static_cast<size_t>(pages) / 4 * static_cast<size_t>(pageSize)
                     : size_t{1} << 30;  // unknown machine: 1 GiB
  // Under a limit of the address space, allocations fail long before physical
  // memory runs out: keep half of that space for everything else.
  rlimit space{};
  if (getrlimit(RLIMIT_AS, &space) == 0 && space.rlim_cur != RLIM_INFINITY &&
      static_cast<size_t>(space.rlim_cur / 2) < limit)
    limit = static_cast<size_t>(space.rlim_cur / 2);
  return limit;
}

std::optional<size_t> MemoryBudget::ParseSize(std::string_view text) {
  if (text.empty()) return std::nullopt;
  size_t unit = 1;
  switch (text.back()) {
    case 'k': case 'K': unit = size_t{1} << 10; break;
    case 'm': case 'M': unit = size_t{1} << 20; break;
    case 'g': case 'G': unit = size_t{1} << 30; break;
    default: break;
  }
  if (unit != 1) text.remove_suffix(1);
  if (text.empty()) return std::nullopt;
  size_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    const size_t digit = static_cast<size_t>(c - '0');
    if (value > (std::numeric_limits<size_t>::max() - digit) / 10) return std::nullopt;
    value = value * 10 + digit;
  }
  if (value == 0 || value > std::numeric_limits<size_t>::max() / unit) return std::nullopt;
  return value * unit;
}

size_t MemoryBudget::ConfiguredLimit() {
  const char* text = std::getenv(kLimitVariable);
  if (text) {
    if (std::optional<size_t> limit = ParseSize(text)) return *limit;
  }
  return DefaultLimit();
}

}  // namespace lang
