// Joining two files into a third; start-up uses it to append the script
// libraries to the main script.
#pragma once
#include <string>

namespace lang {
class Engine;
}

namespace package {

inline constexpr char kCannotMergeMessage[] = "Cannot merge file.";

// The output file becomes the bytes of the first file followed by the bytes of the
// second; a file that cannot be opened counts as empty. The output may be one of
// the inputs (both are read before it is written). A read or write failure is
// reported as "Cannot merge file." and gives false.
bool MergeFiles(lang::Engine& engine, const std::string& first, const std::string& second,
                const std::string& output);

}  // namespace package
