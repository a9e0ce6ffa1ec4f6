// Reading and writing the package header and entry table (layout in PackageFormat.h).
#include "package/PackageFormat.h"

#include <algorithm>
#include <cstring>

#include "lang/Random.h"
#include "lang/TextOps.h"

namespace package {

// The stored name must be at least two bytes long, so a name of exactly "__" counts as compressed.
bool PackageEntry::compressed() const {
  // Compares only the last two bytes against "__", so "a__" is compressed while "__a" is not.
  return storedName.size() >= 2 && storedName.compare(storedName.size() - 2, 2, kCompressedSuffix) == 0;
}

// For "notes.txt__" this returns "notes.txt"; an uncompressed name is returned as it is.
std::string PackageEntry::fileName() const {
  return compressed() ? storedName.substr(0, storedName.size() - 2) : storedName;
}

// Fixed-width fields are NUL-padded, so the text ends at the first NUL, or at the field's end when
// there is none.
std::string_view UpToNul(std::string_view field) {
  const size_t nul = field.find('\0');
  return nul == std::string_view::npos ? field : field.substr(0, nul);
}

std::string_view TrimControls(std::string_view text) {
  auto blank = [](char c) { return static_cast<unsigned char>(c) <= ' '; };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  return text;
}

// The sign is consumed first, so "+7", "-7" and "7" parse, while "", "-" and "1 2" are refused.
// `value` is left untouched on failure.
bool ParseDecimal(std::string_view text, int64_t& value) {
  bool negative = false;
  if (!text.empty() && (text[0] == '-' || text[0] == '+')) {
    negative = text[0] == '-';
    text.remove_prefix(1);
  }
  if (text.empty() || text.size() > 18) return false;  // 18 digits never overflow
  int64_t result = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    result = result * 10 + (c - '0');
  }
  value = negative ? -result : result;
  return true;
}

// Takes the last dot, so "Data.TAR.GZ" gives ".gz" and "a." gives ".".
std::string LowerExtension(std::string_view name) {
  const size_t dot = name.rfind('.');
  return dot == std::string_view::npos ? std::string() : lang::AsciiLower(name.substr(dot));
}

bool IsMediaName(std::string_view name) {
  // A substring test on purpose: no extension, ".mp" or ".r" count as media too.
  return kMediaExtensions.find(LowerExtension(name)) != std::string_view::npos;
}

// Refuses any "..", not only as a whole name, so "a..b" fails too. A ':' as the second byte (as in
// "c:x") is refused as a drive prefix.
bool IsSafeEntryName(std::string_view name) {
  if (name.empty() || name == "." || name == "..") return false;
  if (name.find("..") != std::string_view::npos) return false;
  if (name.size() >= 2 && name[1] == ':') return false;  // a drive
  for (char c : name) {
    if (c == '/' || c == '\\' || static_cast<unsigned char>(c) < ' ') return false;
  }
  return true;
}

// For "A.txt^^B.doc" this gives "a.txt__^^b.doc__". Each listed name then appears both plain and
// with "__", so compressed entries match. An empty filter becomes just "__", and the empty result
// means "select everything".
std::string PrepareExtractFilter(std::string_view filter) {
  const std::string lower = lang::AsciiLower(filter);
  std::string prepared;
  for (size_t i = 0; i < lower.size(); ++i) {
    if (lower.compare(i, 2, "^^") == 0) prepared += kCompressedSuffix;
    prepared += lower[i];
  }
  prepared += kCompressedSuffix;
  return prepared == kCompressedSuffix ? std::string() : prepared;
}

// Substring test of the lower-cased stored name inside the prepared filter; an empty filter
// selects every entry.
bool ExtractFilterSelects(std::string_view prepared, std::string_view storedName) {
  return prepared.empty() || prepared.find(lang::AsciiLower(storedName)) != std::string_view::npos;
}

namespace {

// Returns false so callers can write `return Refuse(...)`; `error` may be null.
bool Refuse(TableError* error, std::string message) {
  if (error) error->message = std::move(message);
  return false;
}

std::string Field(std::string_view bytes, size_t offset, size_t size) {
  return std::string(UpToNul(bytes.substr(offset, size)));
}

// Copies at most `size` bytes of `value`, silently cutting longer text, and NUL-fills the rest of
// the field.
void PutField(std::string& out, size_t offset, size_t size, std::string_view value) {
  const size_t n = std::min(size, value.size());
  std::memcpy(out.data() + offset, value.data(), n);
  std::memset(out.data() + offset + n, 0, size - n);
}

}  // namespace

bool ParsePackageHeader(std::string_view bytes, PackageTable& table, int64_t& count, TableError* error) {
  if (bytes.size() < kPackageHeaderSize) return Refuse(error, "the file is shorter than a package header");
  table.header.familyId = Field(bytes, kFamilyOffset, kFamilySize);
  table.header.packageId = Field(bytes, kPackageIdOffset, kPackageIdSize);
  table.header.previousPackageId = Field(bytes, kPreviousIdOffset, kPreviousIdSize);
  table.header.shortNote = Field(bytes, kShortNoteOffset, kShortNoteSize);
  table.header.longNote = Field(bytes, kLongNoteOffset, kLongNoteSize);
  table.countField = Field(bytes, kCountOffset, kCountSize);
  // countField keeps the untrimmed text, so the number is read again here with the surrounding
  // spaces and control bytes removed.
  const std::string_view countText = TrimControls(UpToNul(bytes.substr(kCountOffset, kCountSize)));
  if (!ParseDecimal(countText, count)) return Refuse(error, "the entry count is not a number");
  if (count < 0 || count > kMaxReadEntries)
    return Refuse(error, "the entry count " + std::to_string(count) + " is outside 0 to " +
                             std::to_string(kMaxReadEntries));
  return true;
}

bool ParsePackageEntries(std::string_view records, int64_t count, uint64_t fileSize,
                         PackageTable& table, TableError* error) {
  table.entries.clear();
  // `count` comes through ParsePackageHeader's 0 to 5,005 range, so this product stays small. With
  // 2 entries, tableEnd = 305 + 114 = 419.
  const uint64_t tableEnd = kPackageHeaderSize + kRecordSize * static_cast<uint64_t>(count);
  if (records.size() != kRecordSize * static_cast<uint64_t>(count) || fileSize < tableEnd)
    return Refuse(error, "the entry table runs past the end of the file");
  // Contents follow the table back to back: with sizes 10 and 5, the offsets are 419 and 429.
  uint64_t offset = tableEnd;
  for (int64_t n = 0; n < count; ++n) {
    const std::string_view record = records.substr(static_cast<size_t>(n) * kRecordSize, kRecordSize);
    const std::string where = "entry " + std::to_string(n + 1) + ": ";
    int64_t size = 0;
    if (!ParseDecimal(TrimControls(record.substr(0, kRecordSizeField)), size) || size < 0)
      return Refuse(error, where + "the size is not a number of 0 or more");
    PackageEntry entry;
    entry.storedName = std::string(TrimControls(record.substr(kRecordSizeField, kRecordNameField)));
    // Both forms are checked: the stored name "__" passes by itself, but its file name "" does
    // not.
    if (!IsSafeEntryName(entry.storedName) || !IsSafeEntryName(entry.fileName()))
      return Refuse(error, where + "the name is not a plain file name");
    // fileSize >= tableEnd was checked, and offset grows only by sizes that pass this test, so
    // offset never exceeds fileSize and the subtraction cannot wrap.
    if (static_cast<uint64_t>(size) > fileSize - offset)
      return Refuse(error, where + "the contents run past the end of the file");
    entry.size = static_cast<uint64_t>(size);
    entry.offset = offset;
    offset += entry.size;
    table.entries.push_back(std::move(entry));
  }
  return true;
}

std::string FormatPackageHeader(const PackageHeader& header, const std::vector<PackageEntry>& entries) {
  // Starts all spaces, so any byte no field writes (the record padding, the count's tail) stays a
  // space.
  std::string out(kPackageHeaderSize + kRecordSize * entries.size(), ' ');
  out[0] = kPackageMarker;
  PutField(out, kFamilyOffset, kFamilySize, header.familyId);
  PutField(out, kPackageIdOffset, kPackageIdSize, header.packageId);
  PutField(out, kPreviousIdOffset, kPreviousIdSize, header.previousPackageId);
  PutField(out, kShortNoteOffset, kShortNoteSize, header.shortNote);
  PutField(out, kLongNoteOffset, kLongNoteSize, header.longNote);
  const std::string count = std::to_string(entries.size());
  out.replace(kCountOffset, count.size(), count);
  // One NUL ends the count digits; the rest of the 12-byte field stays spaces, e.g. "3", NUL, ten
  // spaces.
  out[kCountOffset + count.size()] = '\0';
  for (size_t n = 0; n < entries.size(); ++n) {
    const size_t record = kPackageHeaderSize + n * kRecordSize;
    const std::string size = std::to_string(entries[n].size);
    // Replaces min(length, 12) spaces with at most 12 digits, so the buffer length is unchanged
    // and a longer number is cut.
    out.replace(record, std::min(size.size(), kRecordSizeField), size, 0, kRecordSizeField);
    const std::string& name = entries[n].storedName;
    // Names are cut to 45 bytes in the same way and left space-padded.
    out.replace(record + kRecordSizeField, std::min(name.size(), kRecordNameField), name, 0, kRecordNameField);
  }
  return out;
}

std::string MakeUniqueId(lang::Random& random) {
  static constexpr char kPattern[] = "DDLLLLDDDDLLLLDD";  // D: digit, L: capital letter
  std::string id;
  for (const char* kind = kPattern; *kind; ++kind) {
    const uint32_t value = random.Next();
    // Each pattern letter uses one Next() call: `% 10` picks a digit, `% 26` a capital.
    id += *kind == 'D' ? static_cast<char>('0' + value % 10) : static_cast<char>('A' + value % 26);
  }
  return id;
}

}  // namespace package
