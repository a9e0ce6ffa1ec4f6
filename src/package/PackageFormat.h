// The byte layout of a package file and the rules for reading it as outside input.
//
// Layout (all numbers decimal ASCII):
//   0    1    marker "Z" (ignored when read)
//   1    10   family identifier, NUL-padded
//   11   16   package identifier, NUL-padded
//   27   16   previous package identifier, NUL-padded
//   43   50   short note, NUL-padded
//   93   200  long note, NUL-padded
//   293  12   entry count: digits, one NUL, spaces
//   305  57xN entry table: 12 bytes size (digits, spaces) + 45 bytes stored name (spaces)
//   then the stored bytes of every entry, in table order, nothing between them.
// A stored name ending in "__" is a compressed entry of the file named without it.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace lang {
class Random;
}

namespace package {

inline constexpr size_t kFamilyOffset = 1, kFamilySize = 10;
inline constexpr size_t kPackageIdOffset = 11, kPackageIdSize = 16;
inline constexpr size_t kPreviousIdOffset = 27, kPreviousIdSize = 16;
inline constexpr size_t kShortNoteOffset = 43, kShortNoteSize = 50;
inline constexpr size_t kLongNoteOffset = 93, kLongNoteSize = 200;
inline constexpr size_t kCountOffset = 293, kCountSize = 12;
inline constexpr size_t kPackageHeaderSize = 305;
inline constexpr size_t kRecordSize = 57;
inline constexpr size_t kRecordSizeField = 12;
inline constexpr size_t kRecordNameField = 45;
inline constexpr char kPackageMarker = 'Z';
inline constexpr char kCompressedSuffix[] = "__";

// The reader's entry table holds 285,307 bytes: no package may list more entries.
inline constexpr int64_t kMaxReadEntries = 5005;
// BuildPackage refuses a folder of this many files or more.
inline constexpr size_t kMaxBuildEntries = 5000;

// Files whose lower-cased extension occurs in this text are stored as they are.
inline constexpr std::string_view kMediaExtensions =
    ".qel^^.jpg^^.mp3^^.mp4^^.wma^^.gif^^.swf^^.pdf^^.wmv^^.avi^^.qt^^.asf^^.divx^^.ivf^^"
    ".mov^^.mpg^^.mpeg^^.rm^^.viv^^.ram^^.ra";

// The five identification texts of a package header.
struct PackageHeader {
  std::string familyId;           // up to 10 characters
  std::string packageId;          // up to 16
  std::string previousPackageId;  // up to 16
  std::string shortNote;          // up to 50
  std::string longNote;           // up to 200
};

struct PackageEntry {
  std::string storedName;  // trimmed; ends in "__" when compressed
  uint64_t size = 0;
  uint64_t offset = 0;     // of the stored bytes in the file

  bool compressed() const;
  // The file name the entry is extracted to (the stored name without "__").
  std::string fileName() const;
};

// A package's header and table, checked against the size of its file.
struct PackageTable {
  PackageHeader header;
  std::string countField;  // the 12-byte field up to its first NUL
  std::vector<PackageEntry> entries;
};

// Why a header or table was refused, for tools that show it.
struct TableError {
  std::string message;
};

// Reads the 305-byte header; false when `bytes` is shorter or the count is not a
// number of 0 to 5,005. `count` receives the entry count.
bool ParsePackageHeader(std::string_view bytes, PackageTable& table, int64_t& count,
                        TableError* error = nullptr);

// Reads `count` records following the header (`records` holds exactly them) and
// checks every size and name: sizes are numbers of 0 or more whose contents lie
// inside a file of `fileSize` bytes; names are plain file names (no folder
// separator, no "..", no NUL or control character, no drive, not empty, not ".").
bool ParsePackageEntries(std::string_view records, int64_t count, uint64_t fileSize,
                         PackageTable& table, TableError* error = nullptr);

// Header bytes of a package: fields NUL-padded to their width, the count as digits
// and one NUL, the entry table with the given sizes and stored names.
std::string FormatPackageHeader(const PackageHeader& header, const std::vector<PackageEntry>& entries);

// Text helpers of the format.
std::string_view UpToNul(std::string_view field);
std::string_view TrimControls(std::string_view text);  // removes bytes <= ' ' at both ends
// A whole decimal number with an optional sign; false for anything else.
bool ParseDecimal(std::string_view text, int64_t& value);
// The lower-cased extension with its dot ("" when the name has none).
std::string LowerExtension(std::string_view name);
bool IsMediaName(std::string_view name);
// A plain file name that cannot leave the folder it is created in.
bool IsSafeEntryName(std::string_view name);

// The extract filter prepared for matching: lower-cased, every "^^" preceded by
// "__" and "__" appended; empty when that leaves just "__".
std::string PrepareExtractFilter(std::string_view filter);
bool ExtractFilterSelects(std::string_view prepared, std::string_view storedName);

// 2 digits, 4 capitals, 4 digits, 4 capitals, 2 digits from the generator.
std::string MakeUniqueId(lang::Random& random);

}  // namespace package
