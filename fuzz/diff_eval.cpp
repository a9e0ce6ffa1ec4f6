// Fuzz target: arbitrary bytes run as the handler of "go" (and of any event they
// declare), once through line plans and once in place. Everything a script can
// observe must be the same both ways; a difference stops the fuzzer.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "../tests/lang/DifferentialRun.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 4096) return 0;
  std::string script = "event\x8Ego\x8F\x90\r\n";
  script.append(reinterpret_cast<const char*>(data), size);
  // Small limits: the runs they stop are not compared.
  constexpr uint64_t kStatements = 3000;
  constexpr size_t kMemory = size_t{4} << 20;
  langtest::Observed planned = langtest::RunObserved(script, true, kStatements, kMemory);
  langtest::Observed inPlace = langtest::RunObserved(script, false, kStatements, kMemory);
  if (planned.watchdog || inPlace.watchdog || planned.limitReached || inPlace.limitReached) return 0;
  if (!(planned == inPlace)) {
    std::fprintf(stderr, "planned and in-place evaluation differ\n%s\n",
                 langtest::Observed::Difference(planned, inPlace).c_str());
    std::abort();
  }
  return 0;
}
