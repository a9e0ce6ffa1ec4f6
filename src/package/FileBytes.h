// Whole-file reads and buffered writes on plain descriptors, shared by the
// compressor and the package container (no stdio locks, no per-byte calls).
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

namespace package {

// Reads the whole file into `bytes`. False when it cannot be opened or read, or
// when it is larger than `limit` bytes.
bool ReadWholeFile(const std::string& path, std::string& bytes, uint64_t limit = UINT64_MAX);

// Writes all of `size` bytes to a descriptor, retrying short writes and EINTR.
bool WriteAll(int fd, const void* data, size_t size);

// An output file; callers hand it large blocks. Create() truncates or creates the
// file (mode 0666 before the umask).
class FileSink {
 public:
  FileSink() = default;
  ~FileSink();
  FileSink(const FileSink&) = delete;
  FileSink& operator=(const FileSink&) = delete;

  bool Create(const std::string& path);
  // Takes over an open descriptor (closed by Close or the destructor).
  void Adopt(int fd) { fd_ = fd; }
  bool Write(const void* data, size_t size);
  // Flushes and closes; false when any write failed.
  bool Close();

 private:
  int fd_ = -1;
  bool failed_ = false;
};

}  // namespace package
