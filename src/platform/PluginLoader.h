// Loading of optional libraries (plugins) from files: dlopen with typed failures.
// A plugin names its interface version in a data symbol; the loader refuses a
// file whose version is not the one the caller expects before the caller uses
// any of it, and hands out further symbols by name. Loaded plugins stay loaded for
// the life of the process (their handlers may be in any engine's command table).
#pragma once
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace platform {

enum class PluginStatus {
  kLoaded,
  kNotFound,       // no file at the path
  kUnloadable,     // the system refused the file (truncated, not a library, unresolved symbols)
  kWrongVersion,   // the version symbol is missing or holds another version
  kMissingSymbol,  // a symbol the caller asked for is not there
};

struct PluginLoad {
  PluginStatus status = PluginStatus::kNotFound;
  void* handle = nullptr;  // set when loaded
  std::string detail;      // the system's reason, or the versions compared
};

// Loads the library at `path` and checks that its data symbol `versionSymbol`
// (a uint64_t) equals `expectedVersion`. A file already loaded is not loaded twice.
PluginLoad LoadPlugin(const std::string& path, const char* versionSymbol, uint64_t expectedVersion);

// Checks the head of a library file (at least its ELF header and program headers)
// against the file's size before the dynamic linker maps it: a library whose
// segments run past the end of the file would be mapped anyway and fault on first
// touch. Empty when the file is a shared library of this machine whose segments all
// lie inside it, else the reason.
std::string CheckLibraryHead(std::span<const uint8_t> head, uint64_t fileSize);

// The address of `name` in a loaded plugin, or nullptr.
void* PluginSymbol(void* handle, const char* name);

// A short English phrase for a status ("its file is missing", ...).
std::string_view PluginStatusText(PluginStatus status);

}  // namespace platform
