// The temporary root, the private working folders under it, and their removal.
// A working folder is made fresh (mode 0700) for every process; removal never
// follows a symbolic link and never leaves the temporary root.
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "package/Package.h"
#include "package/WorkingFolder.h"

namespace package {

std::string NormalizePath(std::string_view path) {
  std::string normal(path);
  for (char& c : normal)
    if (c == '\\') c = '/';
  return normal;
}

std::string NormalizeFolder(std::string_view folder) {
  std::string normal = NormalizePath(folder);
  if (normal.empty() || normal.back() != '/') normal += '/';
  return normal;
}

std::string DefaultTempRoot() {
  const char* tmp = std::getenv("TMPDIR");
  std::string root = (tmp && *tmp) ? tmp : "/tmp";
  while (root.size() > 1 && root.back() == '/') root.pop_back();
  // On a temporary folder shared by several users the first one owns dedozeved/;
  // the others get a root of their own rather than no working folder at all.
  struct stat info {};
  std::string shared = root + "/dedozeved";
  if (::lstat(shared.c_str(), &info) == 0 && (!S_ISDIR(info.st_mode) || info.st_uid != ::geteuid()))
    return shared + "-" + std::to_string(::geteuid()) + "/";
  return shared + "/";
}

std::string PackageState::TempRoot() const { return tempRoot.empty() ? DefaultTempRoot() : NormalizeFolder(tempRoot); }

namespace {

std::string WithoutSlash(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

std::string RealPath(const std::string& path) {
  char resolved[PATH_MAX];
  return ::realpath(path.c_str(), resolved) ? std::string(resolved) : std::string();
}

// Package identifiers come from the package file: keep them one plain name.
std::string FolderNamePart(std::string_view text) {
  std::string part(text);
  for (char& c : part)
    if (c == '/' || c == '\\' || static_cast<unsigned char>(c) < ' ') c = '_';
  return part;
}

}  // namespace

bool EnsureTempRoot(const std::string& root) {
  const std::string path = WithoutSlash(root);
  if (::mkdir(path.c_str(), 0700) == 0) return true;
  if (errno != EEXIST) return false;
  struct stat info {};
  // Someone else's folder, or a link planted in a shared /tmp, is not ours to use.
  return ::lstat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == ::geteuid();
}

std::string MakeWorkingFolder(PackageState& state, lang::Random& random, std::string_view packageId) {
  const std::string root = state.TempRoot();
  if (!EnsureTempRoot(root)) return {};
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::string folder = root + FolderNamePart(packageId) + "-" + MakeUniqueId(random) + "/";
    if (::mkdir(WithoutSlash(folder).c_str(), 0700) == 0) return folder;
    if (errno != EEXIST) return {};
  }
  return {};
}

void LeaveFolder(const PackageState& state) {
  const std::string root = WithoutSlash(state.TempRoot());
  const size_t slash = root.rfind('/');
  const std::string parent = slash == std::string::npos || slash == 0 ? "/" : root.substr(0, slash);
  if (::chdir(parent.c_str()) != 0 && ::chdir("/") != 0) {
    // Nothing else to try: the folder may then stay held until the process ends.
  }
}

bool DeleteWorkingFolder(PackageState& state, const std::string& folderArgument) {
  const std::string folder = WithoutSlash(NormalizePath(folderArgument));
  struct stat info {};
  if (::lstat(folder.c_str(), &info) != 0) return errno == ENOENT || errno == ENOTDIR;
  if (!S_ISDIR(info.st_mode)) return false;  // a link or a file: not a working folder
  const std::string root = RealPath(WithoutSlash(state.TempRoot()));
  const std::string real = RealPath(folder);
  if (root.empty() || real.size() <= root.size() + 1 || real.compare(0, root.size(), root) != 0 ||
      real[root.size()] != '/')
    return false;

  const int dirFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (dirFd < 0) return false;
  DIR* listing = ::fdopendir(dirFd);
  if (!listing) {
    ::close(dirFd);
    return false;
  }
  bool allDeleted = true;
  while (const dirent* item = ::readdir(listing)) {
    const std::string name = item->d_name;
    if (name == "." || name == "..") continue;
    struct stat entry {};
    if (::fstatat(dirFd, name.c_str(), &entry, AT_SYMLINK_NOFOLLOW) != 0) continue;
    if (S_ISDIR(entry.st_mode)) {
      allDeleted = false;  // sub-folders are left, and the folder with them
      continue;
    }
    bool deleted = false;
    for (int attempt = 0; attempt < 51 && !deleted; ++attempt) {
      if (attempt > 0 && state.processMessages) state.processMessages();
      deleted = ::unlinkat(dirFd, name.c_str(), 0) == 0 || errno == ENOENT;
    }
    if (!deleted) {
      allDeleted = false;
      break;
    }
  }
  ::closedir(listing);
  LeaveFolder(state);
  if (!allDeleted || ::rmdir(folder.c_str()) != 0) return false;
  if (WithoutSlash(state.workingFolder) == folder) state.workingFolder.clear();
  return true;
}

}  // namespace package
