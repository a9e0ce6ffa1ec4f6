// Whole-file reads and writes of the "disk" command and MergeFiles. A read takes
// at most the size the file had when it was opened, so a growing or endless file
// never makes it allocate more than that.
#pragma once
#include <string>
#include <string_view>

namespace package {

enum class ReadOutcome {
  Read,        // bytes holds the file
  Unopenable,  // missing, unreadable or not a regular file: bytes is empty
  Failed,      // opened but reading failed: bytes is empty
};

ReadOutcome ReadFileBytes(const std::string& path, std::string& bytes);

// Creates or replaces the file with exactly these bytes; false on any failure.
bool WriteFileBytes(const std::string& path, std::string_view bytes);

}  // namespace package
