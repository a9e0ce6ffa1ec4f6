// The "disk" command: whole-file copy, move, delete, load and save (with the byte
// complement and array forms), compression, listings into arrays, folders and
// drive facts. Word 2 picks the group, word 3 the operation; script paths go
// through ScriptPath ("\" is "/", "c:" is the root).
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <span>
#include <string>
#include <system_error>
#include <vector>

#include "lang/Engine.h"
#include "lang/Evaluator.h"
#include "lang/Interpreter.h"
#include "lang/Params.h"
#include "lang/Script.h"
#include "package/Compressor.h"
#include "package/DiskCommand.h"
#include "package/DiskListing.h"
#include "package/Drives.h"
#include "package/MergeFiles.h"
#include "package/ScriptPath.h"
#include "package/TextFiles.h"

namespace package {
namespace {

namespace fs = std::filesystem;
using lang::Engine;
using lang::FlagText;
using lang::IntegerText;
using lang::Result;
using lang::SubCommand;

constexpr char kCannotReadMessage[] = "Cannot read file.";
constexpr char kCannotWriteMessage[] = "Cannot write file.";

// The separator of the array forms: the first byte of p3, or 0x01 when p3 is empty.
char SeparatorParam(const Engine& e) {
  const std::string& p3 = Param(e, 3);
  return p3.empty() ? '\x01' : p3[0];
}

bool StatPath(const std::string& path, struct stat& info) { return ::stat(path.c_str(), &info) == 0; }

bool IsFolder(const std::string& path) {
  struct stat info {};
  return StatPath(path, info) && S_ISDIR(info.st_mode);
}

// The text of a script ends at its first NUL byte.
void CutAtNul(std::string& text) {
  const size_t nul = text.find('\0');
  if (nul != std::string::npos) text.resize(nul);
}

// Runs the row of `options` named by word 4, or `plain` for any other word 4.
Result DispatchOption(Engine& e, std::span<const SubCommand> options, lang::CommandHandler plain) {
  for (const SubCommand& row : options)
    if (row.word == e.record.word(4)) return row.handler(e);
  return plain(e);
}

// ---- "file" -----------------------------------------------------------------

// Copies a regular file; the copy is left writable by its owner (a copied
// read-only file becomes writable).
bool CopyOneFile(const std::string& source, const std::string& destination, bool failIfExists) {
  std::error_code error;
  if (!fs::is_regular_file(source, error)) return false;
  const auto options = failIfExists ? fs::copy_options::none : fs::copy_options::overwrite_existing;
  if (!fs::copy_file(source, destination, options, error)) return false;
  fs::permissions(destination, fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::add, error);
  return true;
}

// p1 source, p2 destination, p3 "1" to fail when the destination exists.
Result FileCopy(Engine& e) { return FlagText(CopyOneFile(PathParam(e, 1), PathParam(e, 2), lang::FlagParam(e, 3))); }

Result FileMove(Engine& e) {
  const std::string source = PathParam(e, 1);
  return FlagText(CopyOneFile(source, PathParam(e, 2), lang::FlagParam(e, 3)) && ::unlink(source.c_str()) == 0);
}

// Deletes a file (never a folder).
Result FileDelete(Engine& e) {
  const std::string path = PathParam(e, 1);
  return FlagText(!IsFolder(path) && ::unlink(path.c_str()) == 0);
}

Result FileExists(Engine& e) {
  struct stat info {};
  return FlagText(StatPath(PathParam(e, 1), info) && !S_ISDIR(info.st_mode));
}

// The size of a file that can be opened for reading; "0" otherwise.
Result FileSize(Engine& e) {
  const std::string path = PathParam(e, 1);
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return IntegerText(0);
  struct stat info {};
  const bool known = ::fstat(fd, &info) == 0 && !S_ISDIR(info.st_mode);
  ::close(fd);
  return IntegerText(known ? static_cast<int64_t>(info.st_size) : 0);
}

Result FileCompress(Engine& e) { return FlagText(CompressFile(PathParam(e, 1), PathParam(e, 2))); }
Result FileExpand(Engine& e) { return FlagText(ExpandFile(PathParam(e, 1), PathParam(e, 2))); }

// Stores names into elements 0, 1, 2, ... of the array named by p2 (created when
// absent; later elements keep their values).
void StoreNames(Engine& e, const std::string& arrayName, const std::vector<std::string>& names) {
  const int variable = e.variables.FindOrCreate(arrayName);
  for (size_t i = 0; i < names.size() && i < static_cast<size_t>(INT_MAX); ++i)
    e.variables.SetElement(variable, static_cast<int>(i), names[i]);
}

// p1 pattern, p2 array name: the entries that are not folders.
Result FileList(Engine& e) {
  StoreNames(e, Param(e, 2), ListEntries(PathParam(e, 1), EntryKind::Files));
  return std::nullopt;
}

// p1 file, p2 offset: the modification time becomes now plus trunc(p2 / 1000) days.
Result FileOlder(Engine& e) {
  const std::string path = PathParam(e, 1);
  const int64_t days = lang::IntParam(e, 2, 0) / 1000;
  struct timespec times[2] {};
  times[0].tv_nsec = UTIME_OMIT;  // access time unchanged
  clock_gettime(CLOCK_REALTIME, &times[1]);
  times[1].tv_sec += static_cast<time_t>(days * 86400);
  ::utimensat(AT_FDCWD, path.c_str(), times, 0);
  return std::nullopt;
}

// The bytes of a file; the empty text when it cannot be opened. A failure while
// reading is reported.
std::string LoadBytes(Engine& e, const std::string& path) {
  std::string bytes;
  if (ReadFileBytes(path, bytes) == ReadOutcome::Failed) lang::ReportScriptError(e, kCannotReadMessage);
  return bytes;
}

Result LoadText(Engine& e) {
  std::string text = LoadBytes(e, PathParam(e, 1));
  CutAtNul(text);
  return text;
}

// The complement of the text: it ends at the first NUL byte of the file (the end of
// the loaded text) or at the first byte that complements to 0, whichever comes first.
Result LoadDecoded(Engine& e) {
  std::string text = LoadBytes(e, PathParam(e, 1));
  const size_t end = text.find_first_of(std::string_view("\0\xFF", 2));
  if (end != std::string::npos) text.resize(end);
  lang::ComplementBytes(text);
  return text;
}

// p2 array, p3 separator; word 5 "append" starts after the highest index.
Result LoadArray(Engine& e) {
  const std::string path = PathParam(e, 1);
  const std::string arrayName = Param(e, 2);
  const char separator = SeparatorParam(e);
  const bool append = e.record.word(5) == "append";
  std::string text = LoadBytes(e, path);
  CutAtNul(text);
  const int variable = e.variables.FindOrCreate(arrayName);
  int64_t element = append ? e.variables.at(variable).highest() + 1 : 0;
  size_t begin = 0;
  for (;;) {
    const size_t end = text.find(separator, begin);
    if (element > INT_MAX) break;
    e.variables.SetElement(variable, static_cast<int>(element++),
                           std::string_view(text).substr(begin, end == std::string::npos ? end : end - begin));
    if (end == std::string::npos) break;
    begin = end + 1;
  }
  return std::nullopt;
}

constexpr SubCommand kLoadOptions[] = {
    {"decode", LoadDecoded},  // complemented file
    {"array", LoadArray},     // split into an array
};
Result FileLoad(Engine& e) { return DispatchOption(e, kLoadOptions, LoadText); }

void SaveBytes(Engine& e, const std::string& path, std::string_view bytes) {
  if (!WriteFileBytes(path, bytes)) lang::ReportScriptError(e, kCannotWriteMessage);
}

Result SaveText(Engine& e) {
  SaveBytes(e, PathParam(e, 1), Param(e, 2));
  return std::nullopt;
}

Result SaveEncoded(Engine& e) {
  std::string bytes = Param(e, 2);
  lang::ComplementBytes(bytes);
  SaveBytes(e, PathParam(e, 1), bytes);
  return std::nullopt;
}

// Element 0, then the separator and the element for every further one; word 5
// "encode" complements the bytes. A missing array saves as one empty element.
Result SaveArray(Engine& e) {
  const int variable = e.variables.Find(Param(e, 2));
  const char separator = SeparatorParam(e);
  std::string bytes;
  if (variable >= 0) {
    const std::vector<std::string>& elements = e.variables.at(variable).elements;
    for (size_t i = 0; i < elements.size(); ++i) {
      if (i > 0) bytes.push_back(separator);
      bytes += elements[i];
    }
  }
  if (e.record.word(5) == "encode") lang::ComplementBytes(bytes);
  SaveBytes(e, PathParam(e, 1), bytes);
  return std::nullopt;
}

constexpr SubCommand kSaveOptions[] = {
    {"encode", SaveEncoded},  // complemented
    {"array", SaveArray},     // joined from an array
};
Result FileSave(Engine& e) { return DispatchOption(e, kSaveOptions, SaveText); }

Result FileMerge(Engine& e) {
  MergeFiles(e, PathParam(e, 1), PathParam(e, 2), PathParam(e, 3));
  return std::nullopt;
}

constexpr SubCommand kFileCommands[] = {
    {"copy", FileCopy},          // "1" when copied
    {"move", FileMove},          // copy, then delete the source
    {"delete", FileDelete},      // "1" when deleted
    {"exists", FileExists},      // a file, not a folder
    {"size", FileSize},          // bytes
    {"compress", FileCompress},  // package compressor
    {"expand", FileExpand},
    {"list", FileList},          // names of files into an array
    {"older", FileOlder},        // set the modification time
    {"load", FileLoad},          // whole file as text; "decode", "array" ["append"]
    {"save", FileSave},          // text to file; "encode", "array" ["encode"]
    {"merge", FileMerge},        // two files into a third
};

// ---- "folder" ---------------------------------------------------------------

// p1 folder: created with every missing folder above it.
Result FolderCreate(Engine& e) {
  const std::string path = PathParam(e, 1);
  if (path.empty()) return FlagText(false);
  std::error_code error;
  fs::create_directories(path, error);
  return FlagText(IsFolder(path));
}

// Removes an empty folder from outside it: the current directory moves to the
// root meanwhile and comes back afterwards.
Result FolderRemove(Engine& e) {
  const std::string path = PathParam(e, 1);
  if (path.empty()) return FlagText(false);
  std::error_code error;
  const fs::path target = fs::absolute(path, error);
  if (error) return FlagText(false);
  char* current = ::getcwd(nullptr, 0);
  const bool left = ::chdir("/") == 0;
  const bool removed = ::rmdir(target.c_str()) == 0;
  if (left && current && ::chdir(current) != 0) {
    // The folder that was current lay inside the removed one: the root stays current.
  }
  std::free(current);
  return FlagText(removed);
}

// p1 folder; a trailing "/" is ignored.
Result FolderExists(Engine& e) {
  std::string path = PathParam(e, 1);
  if (path.size() > 1 && path.back() == '/') path.pop_back();
  return FlagText(!path.empty() && IsFolder(path));
}

Result FolderList(Engine& e) {
  StoreNames(e, Param(e, 2), ListEntries(PathParam(e, 1), EntryKind::Folders));
  return std::nullopt;
}

// The closest meaning of the "system" attribute here: writable by the owner
// only, so that nobody else may change it.
Result FolderSetAsSystem(Engine& e) {
  const std::string path = PathParam(e, 1);
  struct stat info {};
  if (StatPath(path, info))
    ::chmod(path.c_str(), ((info.st_mode & 07777) | S_IWUSR) & ~static_cast<mode_t>(S_IWGRP | S_IWOTH));
  return std::nullopt;
}

constexpr SubCommand kFolderCommands[] = {
    {"create", FolderCreate},            // with the missing folders above it
    {"remove", FolderRemove},            // an empty folder
    {"exists", FolderExists},            // "1" for a folder
    {"list", FolderList},                // names of folders into an array
    {"setassystem", FolderSetAsSystem},  // writable by the owner only
};

// ---- "drive" ----------------------------------------------------------------

// The drive letter is the first byte of p1.
char DriveParam(const Engine& e) {
  const std::string& p1 = Param(e, 1);
  return p1.empty() ? '\0' : p1[0];
}

// Kilobytes, or megabytes when p2 is "1".
Result ScaledSize(Engine& e, uint64_t kilobytes) {
  return IntegerText(static_cast<int64_t>(lang::FlagParam(e, 2) ? kilobytes / 1024 : kilobytes));
}

Result DriveList(Engine&) { return DriveLetters(); }
Result DriveType(Engine& e) { return DriveTypeName(DriveParam(e)); }

Result DriveFreeSpace(Engine& e) {
  const std::optional<DriveSpace> space = QueryDriveSpace(DriveParam(e));
  return ScaledSize(e, space ? space->freeToCaller / 1024 : 0);
}

Result DriveTotalSpace(Engine& e) {
  const std::optional<DriveSpace> space = QueryDriveSpace(DriveParam(e));
  return ScaledSize(e, space ? space->total / 1024 : 0);
}

// The old figure: cluster size times free clusters in 32-bit arithmetic, so it
// wraps above 4 GiB.
Result DriveFatFreeSpace(Engine& e) {
  const std::optional<DriveSpace> space = QueryDriveSpace(DriveParam(e));
  const uint32_t bytes = space ? static_cast<uint32_t>(space->clusterBytes) * static_cast<uint32_t>(space->freeClusters) : 0;
  return ScaledSize(e, bytes >> 10);
}

Result DriveLabel(Engine& e) { return VolumeLabel(DriveParam(e)); }
Result DriveSysName(Engine& e) { return FileSystemName(DriveParam(e)); }

constexpr SubCommand kDriveCommands[] = {
    {"list", DriveList},              // existing letters joined by "^^"
    {"type", DriveType},              // "Hard disk", "Network", ...
    {"freespace", DriveFreeSpace},    // free to the caller, KiB (MiB with p2 "1")
    {"totalspace", DriveTotalSpace},  // total, KiB (MiB)
    {"ffreespace", DriveFatFreeSpace},  // free in 32-bit arithmetic
    {"label", DriveLabel},            // volume label
    {"sysname", DriveSysName},        // file system type name
};

// ---- groups -----------------------------------------------------------------

Result RunFile(Engine& e) { return lang::DispatchSubCommand(e, kFileCommands, 3); }
Result RunFolder(Engine& e) { return lang::DispatchSubCommand(e, kFolderCommands, 3); }
Result RunDrive(Engine& e) { return lang::DispatchSubCommand(e, kDriveCommands, 3); }

// "dialogbox" and any other group go to the user-function fallback.
constexpr SubCommand kDiskGroups[] = {
    {"file", RunFile},
    {"folder", RunFolder},
    {"drive", RunDrive},
};

Result RunDisk(Engine& e) { return lang::DispatchSubCommand(e, kDiskGroups, 2); }

}  // namespace

void OpenDisk(lang::Engine& engine) { engine.commands.Add("disk", RunDisk); }

}  // namespace package
