// Opening a package: the whole header and table are read and checked before
// anything is changed, so a package that is not sound is refused with nothing
// written, registered or remembered. Entries are then written through a
// FolderWriter, compressed ones expanded on the way.
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "package/CompressorStreams.h"
#include "package/FileBytes.h"
#include "package/FolderWriter.h"
#include "package/Package.h"
#include "package/WorkingFolder.h"

namespace package {
namespace {

#if defined(RAZ_SMALL_BUFFERS)
constexpr size_t kCopyBlock = 61;
#else
constexpr size_t kCopyBlock = 1 << 20;
#endif

// pread at an absolute offset leaves the descriptor's position alone. Reaching end of file early
// (n == 0) fails, so a range past the end is refused.
bool ReadAt(int fd, uint64_t offset, size_t size, std::string& bytes) {
  bytes.resize(size);
  size_t done = 0;
  while (done < size) {
    const ssize_t n = ::pread(fd, bytes.data() + done, size - done, static_cast<off_t>(offset + done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

// An open package file (regular files only: a pipe or device is no package).
class PackageFile {
 public:
  ~PackageFile() {
    if (fd_ >= 0) ::close(fd_);
  }
  // O_NONBLOCK keeps the open of a FIFO from waiting for a writer; the regular-file check then
  // refuses it. The size is taken once here and bounds every later check.
  bool Open(const std::string& path) {
    fd_ = ::open(NormalizePath(path).c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    struct stat info {};
    if (fd_ < 0 || ::fstat(fd_, &info) != 0 || !S_ISREG(info.st_mode)) return false;
    size_ = static_cast<uint64_t>(info.st_size);
    return true;
  }
  int fd() const { return fd_; }
  uint64_t size() const { return size_; }

 private:
  int fd_ = -1;
  uint64_t size_ = 0;
};

// The header is read and parsed first. The table length, count times kRecordSize, is compared with
// the bytes after the header before any table bytes are read. The subtraction cannot wrap because
// the file is at least a header long. The file size is then passed on to the entry parser.
bool ReadTable(const PackageFile& file, PackageTable& table, TableError* error) {
  std::string bytes;
  if (file.size() < kPackageHeaderSize || !ReadAt(file.fd(), 0, kPackageHeaderSize, bytes)) {
    if (error) error->message = "the file is shorter than a package header";
    return false;
  }
  int64_t count = 0;
  if (!ParsePackageHeader(bytes, table, count, error)) return false;
  const uint64_t recordBytes = kRecordSize * static_cast<uint64_t>(count);
  if (file.size() - kPackageHeaderSize < recordBytes) {
    if (error) error->message = "the entry table runs past the end of the file";
    return false;
  }
  if (!ReadAt(file.fd(), kPackageHeaderSize, static_cast<size_t>(recordBytes), bytes)) return false;
  return ParsePackageEntries(bytes, count, file.size(), table, error);
}

bool CopyRange(int from, uint64_t offset, uint64_t size, int to) {
  std::string block;
  while (size > 0) {
    const size_t n = size < kCopyBlock ? static_cast<size_t>(size) : kCopyBlock;
    if (!ReadAt(from, offset, n, block) || !WriteAll(to, block.data(), n)) return false;
    offset += n;
    size -= n;
  }
  return true;
}

// The stream a build stores for an empty file: marker and a size of 0.
bool IsEmptyFileStream(std::string_view stream) {
  // The expander's header check rejects a size of 0, so ExpandToDescriptor returns false for this
  // stream. Recognising it here lets an empty entry be written as an empty file. Bytes after the
  // first five are ignored.
  return stream.size() >= 5 && stream.substr(0, 5) == std::string_view("\x1F\0\0\0\0", 5);
}

// Stored entries are streamed straight from the package. Compressed ones are read whole into
// memory first, because the expander takes the complete stream.
bool ExtractEntry(const PackageFile& file, const PackageEntry& entry, FolderWriter& writer) {
  if (!entry.compressed()) {
    return writer.WriteFile(entry.fileName(), [&](int out) { return CopyRange(file.fd(), entry.offset, entry.size, out); });
  }
  std::string stream;
  if (!ReadAt(file.fd(), entry.offset, static_cast<size_t>(entry.size), stream)) return false;
  return writer.WriteFile(entry.fileName(), [&](int out) {
    // When this returns false, the writer deletes the temporary file, so no partial output
    // remains.
    return ExpandToDescriptor(stream, out) || IsEmptyFileStream(stream);
  });
}

}  // namespace

// Reads and checks without changing any state; only an open failure gets its message here.
bool ReadPackageTable(const std::string& packagePath, PackageTable& table, TableError* error) {
  PackageFile file;
  if (!file.Open(packagePath)) {
    if (error) error->message = "cannot open the package file";
    return false;
  }
  return ReadTable(file, table, error);
}

// The table is read and checked with no error report before state is touched. Registration happens
// only when requested and when the host set a callback; it registers both the package and the
// family identifier.
bool OpenPackage(PackageState& state, lang::Random& random, const std::string& packagePath,
                 const OpenRequest& request) {
  PackageFile file;
  PackageTable table;
  if (!file.Open(packagePath) || !ReadTable(file, table, nullptr)) return false;

  state.current = table.header;
  if (request.registerInstance) {
    state.runningFamilyId = table.header.familyId;
    if (state.registerInstance) {
      state.registerInstance(kInstancePrefix + table.header.packageId);
      state.registerInstance(kInstancePrefix + table.header.familyId);
    }
  }

  std::string target;
  if (request.makeWorkingFolder) {
    target = MakeWorkingFolder(state, random, table.header.packageId);
    if (target.empty()) return false;
    state.workingFolder = target;
    if (::chdir(target.c_str()) != 0) return false;
  } else {
    target = NormalizeFolder(request.targetFolder);
  }
  FolderWriter writer;
  if (!writer.Open(target)) return false;

  // The filter is prepared once. An entry that fails does not stop the rest, but the result is
  // false.
  const std::string filter = PrepareExtractFilter(request.filter);
  bool allWritten = true;
  for (const PackageEntry& entry : table.entries) {
    if (!ExtractFilterSelects(filter, entry.storedName)) continue;
    if (!ExtractEntry(file, entry, writer)) allWritten = false;
  }
  return allWritten;
}

// Only an open failure gives nothing; the header itself is not checked. Each field ends at its
// first NUL. Example: an empty file gives six empty fields, "^^^^^^^^^^".
std::optional<std::string> ReadPackageHeader(const std::string& packagePath) {
  PackageFile file;
  if (!file.Open(packagePath)) return std::nullopt;
  std::string bytes;
  const size_t available = file.size() < kPackageHeaderSize ? static_cast<size_t>(file.size()) : kPackageHeaderSize;
  if (!ReadAt(file.fd(), 0, available, bytes)) return std::nullopt;
  bytes.resize(kPackageHeaderSize, '\0');  // a short file reads as empty fields
  auto field = [&](size_t offset, size_t size) { return std::string(UpToNul(std::string_view(bytes).substr(offset, size))); };
  return field(kPackageIdOffset, kPackageIdSize) + "^^" + field(kPreviousIdOffset, kPreviousIdSize) + "^^" +
         field(kShortNoteOffset, kShortNoteSize) + "^^" + field(kLongNoteOffset, kLongNoteSize) + "^^" +
         field(kFamilyOffset, kFamilySize) + "^^" + field(kCountOffset, kCountSize);
}

}  // namespace package
