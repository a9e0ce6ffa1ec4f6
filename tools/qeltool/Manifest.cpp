// Reading and writing package.ini: "key = value" lines under an optional
// [package] section; ";" or "#" starts a comment line.
#include "Manifest.h"

#include <fstream>
#include <iterator>

#include "package/PackageFormat.h"

namespace qeltool {
namespace {

// The keys a manifest knows: the word, the field it fills, the longest value.
struct ManifestKey {
  // The key as written before "=", matched exactly and case-sensitively.
  const char* word;
  // Pointer to the Manifest field, so ReadManifest and FormatManifest fill and read fields through
  // this one table.
  std::string Manifest::*field;
  // Counted in bytes, since it is compared with std::string::size().
  size_t maxLength;
  const char* meaning;
};

// FormatManifest writes the keys in this order.
constexpr ManifestKey kKeys[] = {
    {"family", &Manifest::familyId, package::kFamilySize, "groups related packages"},
    {"id", &Manifest::packageId, package::kPackageIdSize,
     "the package identifier: settings and window positions are kept under it"},
    {"previous", &Manifest::previousId, package::kPreviousIdSize,
     "identifier before this one (empty: the package being replaced gives it)"},
    {"note", &Manifest::shortNote, package::kShortNoteSize, "short note"},
    {"long-note", &Manifest::longNote, package::kLongNoteSize, "long note"},
};

// A larger package.ini is refused before any of it is read.
constexpr size_t kLargestManifest = 64 * 1024;

// Strips spaces, tabs and '\r' from both ends, so CRLF lines read like LF lines: "  id = x\r"
// becomes "id = x". Inner whitespace stays.
std::string Trim(const std::string& text) {
  size_t begin = 0, end = text.size();
  while (begin < end && (text[begin] == ' ' || text[begin] == '\t' || text[begin] == '\r')) ++begin;
  while (end > begin && (text[end - 1] == ' ' || text[end - 1] == '\t' || text[end - 1] == '\r')) --end;
  return text.substr(begin, end - begin);
}

// Only bytes below space and DEL count, so bytes of 0x80 and up, such as UTF-8 text, pass.
bool HasControl(const std::string& text) {
  for (unsigned char c : text)
    if (c < ' ' || c == 0x7F) return true;
  return false;
}

}  // namespace

// A path whose existence check fails counts as missing. Keys absent from the file leave those
// fields as they were, and a repeated key overwrites the earlier value.
bool ReadManifest(const std::filesystem::path& folder, Manifest& manifest, bool& found, std::string& error) {
  const std::filesystem::path path = folder / kManifestName;
  std::error_code code;
  found = std::filesystem::exists(path, code);
  if (!found) return true;
  // On error, file_size returns the largest uintmax_t, which exceeds the limit, so an unsizable
  // file is refused here too.
  if (!std::filesystem::is_regular_file(path, code) || std::filesystem::file_size(path, code) > kLargestManifest) {
    error = std::string(kManifestName) + " is not a small text file";
    return false;
  }
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = "cannot read " + path.string();
    return false;
  }
  std::string line;
  // Blank and comment lines are counted as well, so messages name the real line of the file.
  for (int number = 1; std::getline(in, line); ++number) {
    const std::string where = std::string(kManifestName) + ":" + std::to_string(number) + ": ";
    line = Trim(line);
    // Any other section header has no "=" and so fails below.
    if (line.empty() || line[0] == ';' || line[0] == '#' || line == "[package]") continue;
    // Splits at the first "=", so "note = a=b" gives key "note" and value "a=b".
    const size_t equals = line.find('=');
    if (equals == std::string::npos) {
      error = where + "expected \"key = value\"";
      return false;
    }
    const std::string key = Trim(line.substr(0, equals));
    const std::string value = Trim(line.substr(equals + 1));
    const ManifestKey* known = nullptr;
    for (const ManifestKey& k : kKeys)
      if (key == k.word) known = &k;
    if (!known) {
      error = where + "unknown key '" + key + "' (family, id, previous, note, long-note)";
      return false;
    }
    // An empty value passes.
    if (value.size() > known->maxLength || HasControl(value)) {
      error = where + key + " takes at most " + std::to_string(known->maxLength) + " printable characters";
      return false;
    }
    manifest.*(known->field) = value;
  }
  return true;
}

// Comment lines start with ";", so ReadManifest skips them on the next read.
std::string FormatManifest(const Manifest& manifest) {
  std::string text =
      "; Package manifest, read by qeltool build and run. Keep it with the sources:\n"
      "; a package built with the same id finds the settings its users saved.\n"
      "[package]\n";
  for (const ManifestKey& k : kKeys) {
    text += "; " + std::string(k.meaning) + ", up to " + std::to_string(k.maxLength) + " characters\n";
    text += std::string(k.word) + " = " + manifest.*(k.field) + "\n";
  }
  return text;
}

bool WriteManifest(const std::filesystem::path& folder, const Manifest& manifest) {
  const std::filesystem::path path = folder / kManifestName;
  const std::string text = FormatManifest(manifest);
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(text.data(), static_cast<std::streamsize>(text.size()));
  out.close();
  // False when the file cannot be opened or written, because a failed write or close sets the
  // stream's failbit.
  return static_cast<bool>(out);
}

}  // namespace qeltool
