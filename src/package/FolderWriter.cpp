// Safe file creation inside one folder (see FolderWriter.h).
#include "package/FolderWriter.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace package {

FolderWriter::~FolderWriter() {
  if (dirFd_ >= 0) ::close(dirFd_);
}

// All later file operations are relative to this descriptor, so they stay in the folder that was
// opened here.
bool FolderWriter::Open(const std::string& folder) {
  if (dirFd_ >= 0) ::close(dirFd_);
  dirFd_ = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  return dirFd_ >= 0;
}

bool FolderWriter::WriteFile(const std::string& name, const std::function<bool(int fd)>& fill) {
  if (dirFd_ < 0 || name.empty() || name.find('/') != std::string::npos || name == "." || name == "..")
    return false;
  // The counter is shared by every writer in the process. With the process id it gives names like
  // ".raz-1234-7.part". Only a name collision (EEXIST) leads to another try, up to 1000 tries.
  static unsigned counter = 0;
  std::string temporary;
  int fd = -1;
  for (int attempt = 0; attempt < 1000 && fd < 0; ++attempt) {
    temporary = ".raz-" + std::to_string(::getpid()) + "-" + std::to_string(++counter) + ".part";
    fd = ::openat(dirFd_, temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0 && errno != EEXIST) return false;
  }
  if (fd < 0) return false;
  bool ok = fill(fd);
  if (::close(fd) != 0) ok = false;
  // The rename happens only after fill and close both succeed. Any failure removes the temporary
  // file.
  if (ok) ok = ::renameat(dirFd_, temporary.c_str(), dirFd_, name.c_str()) == 0;
  if (!ok) ::unlinkat(dirFd_, temporary.c_str(), 0);
  return ok;
}

}  // namespace package
