// Plugin loading on the dynamic linker (see PluginLoader.h).
#include "platform/PluginLoader.h"

#include <dlfcn.h>
#include <elf.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <vector>

namespace platform {

namespace {

// The header of the native ELF class of this build.
#if UINTPTR_MAX == 0xFFFFFFFFFFFFFFFFu
using ElfHeader = Elf64_Ehdr;
using ElfSegment = Elf64_Phdr;
constexpr unsigned char kElfClass = ELFCLASS64;
#else
using ElfHeader = Elf32_Ehdr;
using ElfSegment = Elf32_Phdr;
constexpr unsigned char kElfClass = ELFCLASS32;
#endif

#if defined(__x86_64__)
constexpr uint16_t kMachine = EM_X86_64;
#elif defined(__aarch64__)
constexpr uint16_t kMachine = EM_AARCH64;
#elif defined(__i386__)
constexpr uint16_t kMachine = EM_386;
#else
constexpr uint16_t kMachine = EM_NONE;  // not checked
#endif

// Program headers sit near the start of every library; more than this is no library.
constexpr size_t kMaxHeadBytes = 64 * 1024;

// Copies sizeof(T) bytes from `offset` with memcpy, so the offset need not be aligned for T; the
// caller must make sure those bytes lie inside `bytes`, as nothing here checks it.
template <typename T>
T ReadAt(std::span<const uint8_t> bytes, uint64_t offset) {
  T value;
  std::memcpy(&value, bytes.data() + offset, sizeof value);
  return value;
}

}  // namespace

// Checks run in order (magic, class/type/machine, program header table, segment extents), and the
// first failure's reason is returned.
std::string CheckLibraryHead(std::span<const uint8_t> head, uint64_t fileSize) {
  if (head.size() < sizeof(ElfHeader) || std::memcmp(head.data(), ELFMAG, SELFMAG) != 0)
    return "not a library file";
  const auto header = ReadAt<ElfHeader>(head, 0);
  if (header.e_ident[EI_CLASS] != kElfClass || header.e_type != ET_DYN ||
      (kMachine != EM_NONE && header.e_machine != kMachine))
    return "a library for another kind of machine";
  // The entry size must match the native struct, since the loop below steps through the table by
  // sizeof(ElfSegment).
  if (header.e_phentsize != sizeof(ElfSegment) || header.e_phnum == 0) return "no program headers";
  // The whole program header table must lie inside `head`. For example, e_phoff 64 with 9 entries
  // of 56 bytes gives tableEnd 568.
  const uint64_t tableEnd = uint64_t{header.e_phoff} + uint64_t{header.e_phnum} * sizeof(ElfSegment);
  if (tableEnd > head.size()) return "truncated or damaged (program headers past the end)";
  for (unsigned i = 0; i < header.e_phnum; ++i) {
    const auto segment = ReadAt<ElfSegment>(head, header.e_phoff + uint64_t{i} * sizeof(ElfSegment));
    // Only segments that are mapped or read by the dynamic linker are checked; notes and other
    // kinds may point anywhere.
    if (segment.p_type != PT_LOAD && segment.p_type != PT_DYNAMIC) continue;
    const uint64_t end = uint64_t{segment.p_offset} + uint64_t{segment.p_filesz};
    // `end < p_offset` catches the 64-bit sum wrapping. For example, p_offset 4096 and p_filesz
    // 8192 in a 10000-byte file give end 12288, so the file is reported as truncated.
    if (end < segment.p_offset || end > fileSize)
      return "truncated (a segment ends at byte " + std::to_string(end) + " of " + std::to_string(fileSize) + ")";
  }
  return {};
}

// Steps run in order: stat, header check on the file's first bytes, dlopen, then the version
// symbol. Each failure returns with a status and detail, and there is no handle unless the status
// is kLoaded.
PluginLoad LoadPlugin(const std::string& path, const char* versionSymbol, uint64_t expectedVersion) {
  PluginLoad result;
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) {
    result.status = PluginStatus::kNotFound;
    result.detail = path;
    return result;
  }
  {
    std::ifstream file(path, std::ios::binary);
    // Reads the whole file when it is under 64 KiB, else only its first 64 KiB.
    std::vector<uint8_t> head(static_cast<size_t>(std::min<uint64_t>(kMaxHeadBytes, static_cast<uint64_t>(info.st_size))));
    file.read(reinterpret_cast<char*>(head.data()), static_cast<std::streamsize>(head.size()));
    // A short or failed read leaves `head` empty, so CheckLibraryHead reports it as not a library
    // file.
    if (!file) head.clear();
    std::string damage = CheckLibraryHead(head, static_cast<uint64_t>(info.st_size));
    if (!damage.empty()) {
      result.status = PluginStatus::kUnloadable;
      result.detail = damage + ": " + path;
      return result;
    }
  }
  // Every symbol is bound now, so an unresolved one fails here and not in the middle
  // of a statement; the plugin's own symbols stay private to it.
  void* handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    // dlerror may return null, so the path is used as the detail instead.
    const char* reason = ::dlerror();
    result.status = PluginStatus::kUnloadable;
    result.detail = reason ? reason : path;
    return result;
  }
  // The symbol's address is read as a uint64_t holding the plugin's interface version.
  const auto* version = static_cast<const uint64_t*>(::dlsym(handle, versionSymbol));
  // A missing symbol and a different value both give kWrongVersion, and the handle is closed
  // before returning.
  if (!version || *version != expectedVersion) {
    result.status = PluginStatus::kWrongVersion;
    result.detail = version ? "version " + std::to_string(*version) + ", expected " + std::to_string(expectedVersion)
                            : std::string("no ") + versionSymbol;
    ::dlclose(handle);
    return result;
  }
  result.status = PluginStatus::kLoaded;
  // The handle is handed to the caller and is not closed here.
  result.handle = handle;
  return result;
}

// A null handle gives nullptr without calling dlsym.
void* PluginSymbol(void* handle, const char* name) { return handle ? ::dlsym(handle, name) : nullptr; }

std::string_view PluginStatusText(PluginStatus status) {
  switch (status) {
    case PluginStatus::kLoaded: return "loaded";
    case PluginStatus::kNotFound: return "its file is missing";
    case PluginStatus::kUnloadable: return "the system cannot load it";
    case PluginStatus::kWrongVersion: return "it was built for another version of the engine";
    case PluginStatus::kMissingSymbol: return "it lacks a symbol the engine needs";
  }
  // Reached only for a value outside the listed enumerators, such as one cast from an integer.
  return "unknown failure";
}

}  // namespace platform
