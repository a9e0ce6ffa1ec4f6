// Fuzz target: arbitrary bytes as one source line and as a whole source text for
// the script compiler. Besides not crashing, a compilation must keep its contract:
// a known result code, the line unchanged on failure, and output growing at most
// linearly with the input.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "lang/Compiler.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string source(reinterpret_cast<const char*>(data), size);

  std::string line = source;
  const int code = lang::CompileSourceLine(line);
  switch (code) {
    case lang::kCompiled:
      if (line.size() > 8 * source.size() + 16) std::abort();
      break;
    case lang::kUnclosedQuote:
    case lang::kUnbalanced:
    case lang::kNoParameterList:
    case lang::kBadIf:
    case lang::kForWithoutParams:
      if (line != source) std::abort();
      break;
    default:
      std::abort();
  }

  lang::CompiledScript script;
  std::vector<lang::CompileDiagnostic> diagnostics;
  const bool ok = lang::CompileSourceText(source, script, diagnostics);
  if (ok != diagnostics.empty()) std::abort();
  return 0;
}
