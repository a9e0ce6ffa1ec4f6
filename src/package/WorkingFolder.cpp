// The temporary root, the private working folders under it, and their removal.
// The root is a folder only this user may enter; a working folder is made fresh
// (mode 0700) for every process, beside a lock file that the process holds while
// it runs, so that the next engine can remove the folders of engines that were
// killed. Removal never follows a symbolic link and never leaves the temporary root.
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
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

namespace {

std::string WithoutSlash(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

// A folder only this user may use: a real folder (a link is not followed) owned
// by the user, which nobody else may enter, list or change.
bool IsPrivateFolder(const std::string& path) {
  struct stat info {};
  return ::lstat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == ::geteuid() &&
         (info.st_mode & 077) == 0;
}

// `base`/name made private, or accepted when it already is.
bool MakePrivate(const std::string& path) {
  if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) return false;
  return IsPrivateFolder(path);
}

}  // namespace

std::string DefaultTempRoot() {
  // The user's runtime folder is private by its contract; it is checked all the same.
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (runtime && runtime[0] == '/') {
    const std::string folder = WithoutSlash(runtime);
    if (IsPrivateFolder(folder) && MakePrivate(folder + "/dedozeved")) return folder + "/dedozeved/";
  }
  // Else a folder of the user's own in the shared temporary folder. Anyone may take
  // its name first; then one with an unguessable name is made instead, once per
  // process, so that the root stays the same while the process runs.
  const char* tmp = std::getenv("TMPDIR");
  const std::string base = WithoutSlash((tmp && tmp[0] == '/') ? tmp : "/tmp");
  const std::string own = base + "/dedozeved-" + std::to_string(::geteuid());
  if (MakePrivate(own)) return own + "/";
  static std::string fresh;
  if (fresh.compare(0, own.size() + 1, own + "-") == 0 && IsPrivateFolder(fresh)) return fresh + "/";
  std::string made = own + "-XXXXXX";
  if (!::mkdtemp(made.data()) || !IsPrivateFolder(made)) return {};
  fresh = made;
  return fresh + "/";
}

std::string PackageState::TempRoot() const { return tempRoot.empty() ? DefaultTempRoot() : NormalizeFolder(tempRoot); }

namespace {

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
  // Someone else's folder, or a link planted in a shared /tmp, is not ours to use.
  return !path.empty() && MakePrivate(path);
}

namespace {

constexpr char kLockSuffix[] = ".lock";
constexpr int kMaxRemovalDepth = 64;

// True when `name` in the folder `dirFd` is still the file open as `fd` (a remover
// may have taken the name away between the opening and the locking).
bool StillNamed(int dirFd, const char* name, int fd) {
  struct stat named {}, open {};
  return ::fstatat(dirFd, name, &named, AT_SYMLINK_NOFOLLOW) == 0 && ::fstat(fd, &open) == 0 &&
         named.st_dev == open.st_dev && named.st_ino == open.st_ino;
}

// Removes `name` in `dirFd` with everything below it, following no link (a link is
// removed as a file). False when something stays.
bool RemoveTree(int dirFd, const std::string& name, int depth) {
  struct stat info {};
  if (::fstatat(dirFd, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) return errno == ENOENT;
  if (!S_ISDIR(info.st_mode)) return ::unlinkat(dirFd, name.c_str(), 0) == 0 || errno == ENOENT;
  if (depth >= kMaxRemovalDepth) return false;
  const int fd = ::openat(dirFd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return false;
  DIR* listing = ::fdopendir(fd);
  if (!listing) {
    ::close(fd);
    return false;
  }
  bool removed = true;
  while (const dirent* item = ::readdir(listing)) {
    const std::string child = item->d_name;
    if (child != "." && child != ".." && !RemoveTree(fd, child, depth + 1)) removed = false;
  }
  ::closedir(listing);
  return removed && (::unlinkat(dirFd, name.c_str(), AT_REMOVEDIR) == 0 || errno == ENOENT);
}

// Takes the lock file of the folder `name`: made new and held, or nothing (-1)
// when the name is taken or the file could not be held as made.
int TakeLock(int rootFd, const std::string& name) {
  const std::string lock = name + kLockSuffix;
  const int fd = ::openat(rootFd, lock.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return -1;
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0 || !StillNamed(rootFd, lock.c_str(), fd)) {
    ::close(fd);
    errno = EWOULDBLOCK;  // taken away meanwhile: another name is tried
    return -1;
  }
  const std::string pid = std::to_string(::getpid()) + "\n";  // for people looking; the lock decides
  if (::write(fd, pid.data(), pid.size()) < 0) {
    // The pid is only informative.
  }
  return fd;
}

// Removes the working folders of the root whose engine has ended without removing
// them (killed by a signal, or crashed): their lock file is no longer held. Only
// this user's files are touched; a folder without a lock file (kept by its script,
// or made by an older engine) is left.
void RemoveEndedWorkingFolders(int rootFd) {
  const int listFd = ::dup(rootFd);
  DIR* listing = listFd < 0 ? nullptr : ::fdopendir(listFd);
  if (!listing) {
    if (listFd >= 0) ::close(listFd);
    return;
  }
  const size_t suffix = sizeof kLockSuffix - 1;
  while (const dirent* item = ::readdir(listing)) {
    const std::string lock = item->d_name;
    if (lock.size() <= suffix || lock.compare(lock.size() - suffix, suffix, kLockSuffix) != 0) continue;
    struct stat info {};
    if (::fstatat(rootFd, lock.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(info.st_mode) ||
        info.st_uid != ::geteuid())
      continue;
    const int fd = ::openat(rootFd, lock.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) continue;
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && StillNamed(rootFd, lock.c_str(), fd)) {
      // Held by nobody: its engine is gone. The lock file goes only with its folder.
      const std::string folder = lock.substr(0, lock.size() - suffix);
      struct stat folderInfo {};
      const bool missing = ::fstatat(rootFd, folder.c_str(), &folderInfo, AT_SYMLINK_NOFOLLOW) != 0;
      const bool ours = !missing && S_ISDIR(folderInfo.st_mode) && folderInfo.st_uid == ::geteuid();
      if (missing || (ours && RemoveTree(rootFd, folder, 0))) ::unlinkat(rootFd, lock.c_str(), 0);
    }
    ::close(fd);
  }
  ::closedir(listing);
}

}  // namespace

std::string MakeWorkingFolder(PackageState& state, lang::Random& random, std::string_view packageId) {
  const std::string root = state.TempRoot();
  if (!EnsureTempRoot(root)) return {};
  const int rootFd = ::open(WithoutSlash(root).c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (rootFd < 0) return {};
  RemoveEndedWorkingFolders(rootFd);
  std::string made;
  for (int attempt = 0; attempt < 100 && made.empty(); ++attempt) {
    const std::string name = FolderNamePart(packageId) + "-" + MakeUniqueId(random);
    const int lock = TakeLock(rootFd, name);
    if (lock < 0) {
      if (errno == EEXIST || errno == EWOULDBLOCK || errno == ENOENT) continue;
      break;
    }
    if (::mkdirat(rootFd, name.c_str(), 0700) == 0) {
      ReleaseWorkingFolder(state);
      state.workingFolderLock = lock;
      state.workingFolderLockPath = root + name + kLockSuffix;
      made = root + name + "/";
    } else {
      const bool taken = errno == EEXIST;
      ::unlinkat(rootFd, (name + kLockSuffix).c_str(), 0);
      ::close(lock);
      if (!taken) break;
    }
  }
  ::close(rootFd);
  return made;
}

void ReleaseWorkingFolder(PackageState& state) {
  if (state.workingFolderLock < 0) return;
  struct stat named {}, open {};
  // Only the file this process holds is removed, never one made under its name since.
  if (::lstat(state.workingFolderLockPath.c_str(), &named) == 0 && ::fstat(state.workingFolderLock, &open) == 0 &&
      named.st_dev == open.st_dev && named.st_ino == open.st_ino)
    ::unlink(state.workingFolderLockPath.c_str());
  ::close(state.workingFolderLock);
  state.workingFolderLock = -1;
  state.workingFolderLockPath.clear();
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
