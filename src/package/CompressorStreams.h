// The expander writing straight into an open file, for the package reader (which
// extracts into files it has opened safely itself).
#pragma once
#include <string_view>

namespace package {

// Expands a compressed stream into the descriptor in blocks. False on a missing
// marker, a size of 0, a truncated stream or a write error.
bool ExpandToDescriptor(std::string_view input, int fd);

}  // namespace package
