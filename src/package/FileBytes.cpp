// Whole-file reads and block writes on plain descriptors.
#include "package/FileBytes.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace package {

// Refuses anything that is not a regular file or whose stat size is already over `limit`, then
// reads until read() returns 0, because the file may grow or shrink meanwhile. The buffer grows in
// 64 KiB steps capped at `limit`. Example: limit 100 and a file that grew from 90 to 150 bytes: 90
// bytes are read, the buffer grows to 100, 10 more are read, and the one-byte probe finds data, so
// the result is false.
bool ReadWholeFile(const std::string& path, std::string& bytes, uint64_t limit) {
  bytes.clear();
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat info {};
  bool ok = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) &&
            static_cast<uint64_t>(info.st_size) <= limit;
  if (ok) {
    bytes.resize(static_cast<size_t>(info.st_size));
    size_t done = 0;
    // The file may change while it is read: read to its end, whatever its size now.
    for (;;) {
      if (done == bytes.size()) {
        if (bytes.size() >= limit) {
          char probe;
          const ssize_t n = ::read(fd, &probe, 1);
          if (n == 0) break;
          ok = false;
          break;
        }
        bytes.resize(bytes.size() + 65536 < limit ? bytes.size() + 65536 : limit);
      }
      const ssize_t n = ::read(fd, bytes.data() + done, bytes.size() - done);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) {
        ok = false;
        break;
      }
      if (n == 0) break;
      done += static_cast<size_t>(n);
    }
    // On any failure `bytes` is left empty, never a partial read.
    bytes.resize(ok ? done : 0);
  }
  ::close(fd);
  return ok;
}

// A write that returns 0 counts as failure, so the loop cannot spin forever on a descriptor that
// accepts nothing.
bool WriteAll(int fd, const void* data, size_t size) {
  const char* p = static_cast<const char*>(data);
  while (size > 0) {
    const ssize_t n = ::write(fd, p, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    p += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

FileSink::~FileSink() { Close(); }

// Closes any earlier file and clears the failure flag, so one sink can be reused for a new file.
bool FileSink::Create(const std::string& path) {
  Close();
  failed_ = false;
  fd_ = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  return fd_ >= 0;
}

// Once any write fails, every later write is refused, so Close reports the failure too.
bool FileSink::Write(const void* data, size_t size) {
  if (fd_ < 0 || failed_) return false;
  if (!WriteAll(fd_, data, size)) failed_ = true;
  return !failed_;
}

// Setting fd_ to -1 makes repeated calls (and the destructor's) harmless. A failing close() also
// counts as failure.
bool FileSink::Close() {
  if (fd_ >= 0) {
    if (::close(fd_) != 0) failed_ = true;
    fd_ = -1;
  }
  return !failed_;
}

}  // namespace package
