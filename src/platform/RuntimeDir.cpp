// The per-user runtime folder (see RuntimeDir.h).
#include "platform/RuntimeDir.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace platform {

bool MakePrivateFolder(const std::string& path) {
  if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) return false;
  struct stat info {};
  if (::lstat(path.c_str(), &info) != 0) return false;
  return S_ISDIR(info.st_mode) && info.st_uid == ::getuid() && (info.st_mode & 077) == 0;
}

std::string RuntimeFolder() {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (runtime && runtime[0] == '/') {
    // Used only when it is what it promises: a real folder of this user that no
    // one else may use.
    struct stat info {};
    if (::lstat(runtime, &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == ::getuid() &&
        (info.st_mode & 077) == 0) {
      std::string folder = runtime;
      if (folder.back() != '/') folder += '/';
      return folder;
    }
  }
  const char* tmp = std::getenv("TMPDIR");
  std::string base = (tmp && tmp[0] == '/') ? tmp : "/tmp";
  if (base.back() == '/') base.pop_back();
  std::string folder = base + "/razivoriz-" + std::to_string(::getuid());
  if (!MakePrivateFolder(folder)) return {};
  return folder + "/";
}

}  // namespace platform
