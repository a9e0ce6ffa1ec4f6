// The per-user runtime folder shared by every engine process of the user:
// $XDG_RUNTIME_DIR when it is a private folder of the user, else a private folder
// under /tmp. Lock files of the
// instance registry live below it.
#pragma once
#include <string>

namespace platform {

// The folder, ending with "/", created with mode 0700 when missing. Empty when no
// safe folder can be had (an existing fallback folder owned by someone else, or a
// symbolic link in its place).
std::string RuntimeFolder();

// Creates `path` (without trailing "/") with mode 0700 unless it exists; true when
// it is then a real folder owned by this user that no one else may use.
bool MakePrivateFolder(const std::string& path);

}  // namespace platform
