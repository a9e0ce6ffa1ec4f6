// Whole-file reads bounded by the file's size, and whole-file writes.
#include "package/TextFiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <new>
#include <stdexcept>

#include "package/FileBytes.h"

namespace package {

ReadOutcome ReadFileBytes(const std::string& path, std::string& bytes) {
  // Cleared first, so the caller's bytes never carry old content on any outcome.
  bytes.clear();
  // Non-blocking, so that opening a FIFO does not wait for a writer.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return ReadOutcome::Unopenable;
  struct stat info {};
  // Only regular files are read; directories, devices and FIFOs count as unopenable.
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    ::close(fd);
    return ReadOutcome::Unopenable;
  }
  ReadOutcome outcome = ReadOutcome::Read;
  try {
    // The size from fstat caps the buffer; a huge size throws, which is caught below as Failed.
    bytes.resize(static_cast<size_t>(info.st_size));
    size_t done = 0;
    while (done < bytes.size()) {
      const ssize_t n = ::read(fd, bytes.data() + done, bytes.size() - done);
      // A read interrupted by a signal is retried.
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) {
        outcome = ReadOutcome::Failed;
        break;
      }
      if (n == 0) break;  // the file shrank meanwhile
      done += static_cast<size_t>(n);
    }
    // Keeps only the bytes actually read when the file shrank; a failed read empties the buffer.
    bytes.resize(outcome == ReadOutcome::Read ? done : 0);
  } catch (const std::bad_alloc&) {
    outcome = ReadOutcome::Failed;
  } catch (const std::length_error&) {
    outcome = ReadOutcome::Failed;
  }
  // Swapping with an empty string also frees the capacity that was reserved.
  if (outcome != ReadOutcome::Read) std::string().swap(bytes);
  ::close(fd);
  return outcome;
}

bool WriteFileBytes(const std::string& path, std::string_view bytes) {
  FileSink sink;
  if (!sink.Create(path)) return false;
  const bool written = sink.Write(bytes.data(), bytes.size());
  // Close runs even after a failed write, so the file is always closed, and both results must
  // succeed.
  return sink.Close() && written;
}

}  // namespace package
