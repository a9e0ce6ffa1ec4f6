// Drive facts for the "disk" command. Drives are letters; on this system drive C
// is the root file system "/" and no other letter exists. The type comes from the
// file system type of the mount at "/", space from statvfs, the label from
// /dev/disk/by-label.
#pragma once
#include <cstdint>
#include <optional>
#include <string>

namespace package {

// The root folder of a drive letter (either case), or nothing when it does not exist.
std::optional<std::string> DriveRoot(char letter);

// The letters of every existing drive, upper case, in order ("C").
std::string DriveLetters();

// "Removable", "Hard disk", "Network", "CD-Rom", "RamDisk", "Does not exist" or "Unknown".
std::string DriveTypeName(char letter);

struct DriveSpace {
  uint64_t freeToCaller = 0;   // bytes the caller may still use
  uint64_t total = 0;          // bytes of the file system
  uint64_t clusterBytes = 0;   // fragment size
  uint64_t freeClusters = 0;   // fragments the caller may still use
};
std::optional<DriveSpace> QueryDriveSpace(char letter);

// The file system type name ("ext4") and the volume label (empty without one),
// each at most 128 characters.
std::string FileSystemName(char letter);
std::string VolumeLabel(char letter);

// The drive type for a file system type name (exposed for tests).
std::string DriveTypeForFileSystem(const std::string& type);

}  // namespace package
