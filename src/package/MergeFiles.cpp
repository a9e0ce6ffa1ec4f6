// MergeFiles: two files joined byte for byte into a third.
#include "package/MergeFiles.h"

#include "lang/Interpreter.h"
#include "package/TextFiles.h"

namespace package {

// A read outcome other than Failed is accepted. Both inputs are read in full before the output is
// written, so the output may be one of them.
bool MergeFiles(lang::Engine& engine, const std::string& first, const std::string& second,
                const std::string& output) {
  std::string joined, tail;
  bool ok = ReadFileBytes(first, joined) != ReadOutcome::Failed &&
            ReadFileBytes(second, tail) != ReadOutcome::Failed;
  if (ok) {
    try {
      // Appending may throw, for example on allocation failure; this is reported like any other
      // failure.
      joined += tail;
    } catch (const std::exception&) {
      ok = false;
    }
  }
  ok = ok && WriteFileBytes(output, joined);
  if (!ok) lang::ReportScriptError(engine, kCannotMergeMessage);
  return ok;
}

}  // namespace package
