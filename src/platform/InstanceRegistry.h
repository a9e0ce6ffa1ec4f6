// Counting the running engine processes per name, shared by every engine process
// of the user. A registration is a lock file held with flock(2) in a folder of its
// name under the runtime folder; the kernel drops the lock when the process ends
// however it ends, so an engine that was killed is never counted.
#pragma once
#include <memory>
#include <string>
#include <string_view>

namespace platform {

// One live registration; unregisters when destroyed.
class InstanceRegistration {
 public:
  InstanceRegistration(int fd, std::string path) : fd_(fd), path_(std::move(path)) {}
  ~InstanceRegistration();
  InstanceRegistration(const InstanceRegistration&) = delete;
  InstanceRegistration& operator=(const InstanceRegistration&) = delete;

 private:
  int fd_;
  std::string path_;
};

class InstanceRegistry {
 public:
  // Registry below `root` (ending with "/"); the default is the runtime folder.
  explicit InstanceRegistry(std::string root = {});

  // Registers this process under `name`; nothing (no registration) when the
  // registry folder cannot be made.
  std::unique_ptr<InstanceRegistration> Register(std::string_view name) const;

  // The number of live registrations under `name`, from any process; removes the
  // files of registrations whose process has ended.
  int Count(std::string_view name) const;

  // Removes what ended processes left in every name's folder (see Count), and the
  // folders left empty; run when an engine starts.
  void RemoveEnded() const;

  // The folder that holds the registrations of `name` (the name is encoded so that
  // any text, also one taken from a package or a script, stays one plain folder name).
  std::string FolderOf(std::string_view name) const;

 private:
  std::string root_;
};

}  // namespace platform
