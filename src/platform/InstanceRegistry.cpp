// Instance counting with lock files (see InstanceRegistry.h).
//
// A registration is made under a temporary name, locked, and only then renamed to
// its final "live-" name, so a counter never mistakes a file that is still being
// set up for the file of an ended process. A counter that can lock a "live-" file
// knows its owner is gone and removes it.
#include "platform/InstanceRegistry.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <ctime>
#include <functional>

#include "platform/RuntimeDir.h"

namespace platform {

namespace {

constexpr size_t kMaxEncodedName = 160;
constexpr char kLivePrefix[] = "live-";

std::string EncodeName(std::string_view name) {
  static const char hex[] = "0123456789abcdef";
  std::string encoded;
  for (unsigned char c : name) {
    bool plain = (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
    if (plain) {
      encoded += static_cast<char>(c);
    } else {  // capitals too, so names that differ only in case stay apart on any file system
      encoded += '%';
      encoded += hex[c >> 4];
      encoded += hex[c & 15];
    }
  }
  if (encoded.size() > kMaxEncodedName) {
    char digest[24];
    std::snprintf(digest, sizeof digest, "#%016zx", std::hash<std::string_view>{}(name));
    encoded.resize(kMaxEncodedName - 17);
    encoded += digest;
  }
  return encoded.empty() ? std::string("%") : encoded;
}

std::string UniqueSuffix() {
  static std::atomic<unsigned> counter{0};
  timespec now{};
  ::clock_gettime(CLOCK_REALTIME, &now);
  char text[64];
  std::snprintf(text, sizeof text, "%d-%lld%09ld-%u", static_cast<int>(::getpid()),
                static_cast<long long>(now.tv_sec), now.tv_nsec, counter++);
  return text;
}

}  // namespace

InstanceRegistration::~InstanceRegistration() {
  ::unlink(path_.c_str());
  ::close(fd_);
  // The name's folder goes with its last registration (rmdir refuses a folder that
  // still holds one; a registration made meanwhile makes the folder again).
  size_t slash = path_.find_last_of('/');
  if (slash != std::string::npos) ::rmdir(path_.substr(0, slash).c_str());
}

InstanceRegistry::InstanceRegistry(std::string root) : root_(std::move(root)) {
  if (root_.empty()) {
    std::string runtime = RuntimeFolder();
    if (!runtime.empty()) root_ = runtime + "razivoriz-instances/";
  }
}

std::string InstanceRegistry::FolderOf(std::string_view name) const {
  if (root_.empty()) return {};
  return root_ + EncodeName(name) + "/";
}

std::unique_ptr<InstanceRegistration> InstanceRegistry::Register(std::string_view name) const {
  std::string folder = FolderOf(name);
  if (folder.empty()) return nullptr;
  if (!MakePrivateFolder(root_.substr(0, root_.size() - 1))) return nullptr;
  std::string suffix = UniqueSuffix();
  std::string pending = folder + "new-" + suffix;
  int fd = -1;
  // The folder may vanish between its making and the file's creation when the last
  // registration of another process ends just then: make it again and retry.
  for (int attempt = 0; attempt < 5 && fd < 0; ++attempt) {
    if (!MakePrivateFolder(folder.substr(0, folder.size() - 1))) return nullptr;
    fd = ::open(pending.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0 && errno != ENOENT) return nullptr;
  }
  if (fd < 0) return nullptr;
  std::string live = folder + kLivePrefix + suffix;
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0 || ::rename(pending.c_str(), live.c_str()) != 0) {
    ::unlink(pending.c_str());
    ::close(fd);
    return nullptr;
  }
  return std::make_unique<InstanceRegistration>(fd, live);
}

namespace {

constexpr char kPendingPrefix[] = "new-";
constexpr time_t kPendingLifetime = 60;  // seconds a registration may take to be set up

// Counts the live registrations of one name's folder and removes the files of
// ended ones: "live-" files nobody holds, and "new-" files nobody holds that are
// older than any registration takes to set up (their process ended in between).
int CountAndClear(const std::string& folder) {
  DIR* dir = ::opendir(folder.c_str());
  if (!dir) return 0;
  int live = 0;
  const time_t now = ::time(nullptr);
  while (dirent* entry = ::readdir(dir)) {
    std::string_view file = entry->d_name;
    const bool isLive = file.substr(0, sizeof kLivePrefix - 1) == kLivePrefix;
    const bool isPending = file.substr(0, sizeof kPendingPrefix - 1) == kPendingPrefix;
    if (!isLive && !isPending) continue;
    std::string path = folder + std::string(file);
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) continue;  // removed meanwhile by its owner
    struct stat info {};
    const bool stalePending = isPending && ::fstat(fd, &info) == 0 && now - info.st_mtime > kPendingLifetime;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
      if (isLive) ++live;  // held: its process runs
    } else if (isLive || stalePending) {
      ::unlink(path.c_str());  // nobody holds it: the process has ended without unregistering
    }
    ::close(fd);
  }
  ::closedir(dir);
  return live;
}

}  // namespace

int InstanceRegistry::Count(std::string_view name) const {
  std::string folder = FolderOf(name);
  return folder.empty() ? 0 : CountAndClear(folder);
}

void InstanceRegistry::RemoveEnded() const {
  if (root_.empty()) return;
  DIR* dir = ::opendir(root_.c_str());
  if (!dir) return;
  while (dirent* entry = ::readdir(dir)) {
    std::string name = entry->d_name;
    if (name == "." || name == "..") continue;
    std::string folder = root_ + name;
    struct stat info {};
    if (::lstat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != ::geteuid()) continue;
    CountAndClear(folder + "/");
    ::rmdir(folder.c_str());  // refused while a registration is in it
  }
  ::closedir(dir);
}

}  // namespace platform
