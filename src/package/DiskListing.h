// Directory listings for the "disk" command: a pattern is a folder part (up to
// and including its last "/") and a wildcard with "*" and "?"; "*.*" matches
// every name, letter case is ignored, and "[" is an ordinary character.
#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace package {

enum class EntryKind { Files, Folders };

// The names (without folder) of the matching entries of one kind, sorted by name
// ignoring case. Folders never include "." and "..". A missing folder lists nothing.
std::vector<std::string> ListEntries(std::string_view pattern, EntryKind kind);

// True when name matches the wildcard as the listing matches it.
bool WildcardMatches(std::string_view wildcard, std::string_view name);

}  // namespace package
