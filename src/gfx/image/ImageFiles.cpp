// Whole image files through C streams, whose failures leave the reason in errno.
#include "gfx/image/ImageFiles.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

namespace gfx {

namespace {

// Lets the unique_ptr close the stream on every early return, so no failure path leaks an open
// file.
struct Closer {
  void operator()(std::FILE* file) const { std::fclose(file); }
};
using File = std::unique_ptr<std::FILE, Closer>;

// Returns false so that callers can report and fail in one statement; the system's reason is
// appended only when errno was set.
bool Failed(std::string& error, const char* what, const std::string& path) {
  error = std::string(what) + " " + path;
  if (errno != 0) error += std::string(": ") + std::strerror(errno);
  return false;
}

}  // namespace

bool ReadWholeFile(const std::string& path, uint64_t limit, const char* tooLarge, std::string& bytes,
                   std::string& error) {
  // errno is cleared first, so that a reason left over from an earlier call is not reported for
  // this file.
  errno = 0;
  File file(std::fopen(path.c_str(), "rb"));
  if (!file) return Failed(error, "cannot open", path);
  if (std::fseek(file.get(), 0, SEEK_END) != 0) return Failed(error, "cannot read", path);
  const long size = std::ftell(file.get());
  if (size < 0) return Failed(error, "cannot read", path);
  // A file over the limit is refused before its buffer is allocated, and its error carries no
  // system reason.
  if (static_cast<uint64_t>(size) > limit) return error = tooLarge, false;
  std::rewind(file.get());
  std::string read(static_cast<size_t>(size), '\0');
  errno = 0;
  // A short read fails the whole call; `bytes` is replaced only on success, so it stays unchanged
  // on every failure.
  if (std::fread(read.data(), 1, read.size(), file.get()) != read.size()) return Failed(error, "cannot read", path);
  bytes = std::move(read);
  return true;
}

bool WriteWholeFile(const std::string& path, std::string_view bytes, std::string& error) {
  errno = 0;
  File file(std::fopen(path.c_str(), "wb"));
  if (!file) return Failed(error, "cannot create", path);
  errno = 0;
  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file.get()) == bytes.size();
  // The stream is closed here rather than by the destructor because fclose can fail while flushing
  // buffered data, and that result must be checked.
  std::FILE* closing = file.release();
  if (std::fclose(closing) != 0 || !written) return Failed(error, "cannot write", path);
  return true;
}

}  // namespace gfx
