// The package manifest: package.ini in a source folder holds the identity a
// package keeps from build to build (family, package identifier, previous
// identifier, notes), so settings and window positions keyed by it survive a
// rebuild. Read by "qeltool build" and "qeltool run"; never packed.
#pragma once
#include <filesystem>
#include <string>
#include <vector>

namespace qeltool {

inline constexpr char kManifestName[] = "package.ini";

struct Manifest {
  std::string familyId;    // family = ...     (up to 10 characters)
  std::string packageId;   // id = ...         (up to 16)
  std::string previousId;  // previous = ...   (up to 16; empty: taken from the package being replaced)
  std::string shortNote;   // note = ...       (up to 50)
  std::string longNote;    // long-note = ...  (up to 200)
};

// Reads DIR/package.ini. False with `error` set ("package.ini:LINE: ...") when a
// line is neither a comment, the [package] section, nor a known key with a value
// that fits its field. A missing file is not an error: `found` tells.
bool ReadManifest(const std::filesystem::path& folder, Manifest& manifest, bool& found, std::string& error);

// The manifest text as WriteManifest writes it, with a comment on each key.
std::string FormatManifest(const Manifest& manifest);
bool WriteManifest(const std::filesystem::path& folder, const Manifest& manifest);

}  // namespace qeltool
