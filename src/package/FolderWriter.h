// Writing files into one folder that may hold hostile names or planted links: every
// file is written under a fresh temporary name (created exclusively, never through
// a link) and then renamed over its final name, which replaces an existing file or
// link instead of writing through it. Names are single path components.
#pragma once
#include <functional>
#include <string>

namespace package {

class FolderWriter {
 public:
  FolderWriter() = default;
  ~FolderWriter();
  FolderWriter(const FolderWriter&) = delete;
  FolderWriter& operator=(const FolderWriter&) = delete;

  // Opens the folder; false when it is not an existing folder.
  bool Open(const std::string& folder);

  // Creates `name` in the folder with the bytes `fill` writes into the descriptor it
  // gets. False (and nothing left behind) when fill or any step fails.
  bool WriteFile(const std::string& name, const std::function<bool(int fd)>& fill);

 private:
  int dirFd_ = -1;
};

}  // namespace package
