// Drive facts from the mount table, statvfs and the block-device tree.
#include "package/Drives.h"

#include <dirent.h>
#include <mntent.h>
#include <sys/statvfs.h>

#include <array>
#include <climits>
#include <cstdlib>
#include <fstream>
#include <string_view>

namespace package {
namespace {

// The cap applied to the file system names and volume labels returned below.
constexpr size_t kMaxNameLength = 128;

struct Mount {
  std::string device;
  std::string type;
};

// The mount that is visible at root (the last one listed for that folder).
std::optional<Mount> MountAt(const std::string& root) {
  FILE* table = setmntent("/proc/self/mounts", "r");
  if (!table) return std::nullopt;
  std::optional<Mount> found;
  struct mntent entry {};
  std::array<char, 4096> buffer{};
  while (getmntent_r(table, &entry, buffer.data(), static_cast<int>(buffer.size())))
    if (root == entry.mnt_dir) found = Mount{entry.mnt_fsname, entry.mnt_type};
  endmntent(table);
  return found;
}

std::string RealPath(const std::string& path) {
  char resolved[PATH_MAX];
  // An empty result means the path could not be resolved, and callers treat that as "unknown".
  return realpath(path.c_str(), resolved) ? std::string(resolved) : std::string();
}

// The block device behind a device node reports itself removable.
bool IsRemovableDevice(const std::string& device) {
  const std::string node = RealPath(device);
  // Sources such as "tmpfs" or "overlay" do not resolve under /dev and so never count as
  // removable.
  if (node.rfind("/dev/", 0) != 0) return false;
  // substr(5) drops "/dev/", so "/dev/sda1" looks up "/sys/class/block/sda1", resolved to its real
  // sysfs folder.
  std::string sysPath = RealPath("/sys/class/block/" + node.substr(5));
  if (sysPath.empty()) return false;
  // A partition's folder holds a "partition" file, and the removable flag sits on the whole disk
  // one level up: ".../sda/sda1" becomes ".../sda".
  if (std::ifstream(sysPath + "/partition").good()) sysPath = sysPath.substr(0, sysPath.rfind('/'));
  std::ifstream removable(sysPath + "/removable");
  char flag = '0';
  // Only a first character of '1' counts; a missing file leaves the flag at '0'.
  return removable.get(flag) && flag == '1';
}

// Names in /dev/disk/by-label escape bytes as \xHH.
std::string DecodeLabel(std::string_view name) {
  std::string out;
  for (size_t i = 0; i < name.size(); ++i) {
    // "i + 3 < size" ensures the full four characters "\xHH" are present. For example,
    // "My\x20Disk" decodes to "My Disk".
    if (name[i] == '\\' && i + 3 < name.size() && name[i + 1] == 'x') {
      const std::string hex(name.substr(i + 2, 2));
      char* end = nullptr;
      const long value = std::strtol(hex.c_str(), &end, 16);
      // Both hex digits must be consumed; otherwise the backslash is copied as it stands.
      if (end == hex.c_str() + 2) {
        out.push_back(static_cast<char>(value));
        // Together with the loop's own increment, this skips all four characters of the escape.
        i += 3;
        continue;
      }
    }
    out.push_back(name[i]);
  }
  return out;
}

}  // namespace

std::optional<std::string> DriveRoot(char letter) {
  // Only drive C exists and maps to the file system root; every other letter has no root.
  if (letter == 'c' || letter == 'C') return std::string("/");
  return std::nullopt;
}

std::string DriveLetters() {
  std::string letters;
  for (char letter = 'A'; letter <= 'Z'; ++letter) {
    if (!DriveRoot(letter)) continue;
    // Letters are joined with "^^"; with only C present, the result is "C".
    if (!letters.empty()) letters += "^^";
    letters.push_back(letter);
  }
  return letters;
}

std::string DriveTypeForFileSystem(const std::string& type) {
  static constexpr std::string_view kRam[] = {"tmpfs", "ramfs"};
  static constexpr std::string_view kNetwork[] = {"nfs", "nfs4", "cifs", "smb3", "smbfs", "9p", "ceph",
                                                  "afs", "fuse.sshfs", "davfs", "glusterfs"};
  static constexpr std::string_view kOptical[] = {"iso9660", "udf"};
  static constexpr std::string_view kDisk[] = {"ext2",  "ext3",  "ext4",    "xfs",     "btrfs",   "zfs",
                                               "f2fs",  "jfs",   "reiserfs", "overlay", "ntfs",   "ntfs3",
                                               "fuseblk", "exfat", "vfat",  "hfsplus", "bcachefs", "nilfs2"};
  auto in = [&type](const auto& list) {
    for (std::string_view name : list)
      if (type == name) return true;
    return false;
  };
  // The lists are tried in order with exact names only, so an unlisted type such as another fuse
  // type gives "Unknown".
  if (in(kRam)) return "RamDisk";
  if (in(kNetwork)) return "Network";
  if (in(kOptical)) return "CD-Rom";
  if (in(kDisk)) return "Hard disk";
  return "Unknown";
}

std::string DriveTypeName(char letter) {
  const std::optional<std::string> root = DriveRoot(letter);
  if (!root) return "Does not exist";
  const std::optional<Mount> mount = MountAt(*root);
  if (!mount) return "Unknown";
  // The removable test comes before the type test, so a removable ext4 drive reports "Removable".
  if (IsRemovableDevice(mount->device)) return "Removable";
  return DriveTypeForFileSystem(mount->type);
}

std::optional<DriveSpace> QueryDriveSpace(char letter) {
  const std::optional<std::string> root = DriveRoot(letter);
  struct statvfs info {};
  if (!root || statvfs(root->c_str(), &info) != 0) return std::nullopt;
  DriveSpace space;
  // f_frsize is the unit of f_blocks and f_bavail. f_bavail counts only the blocks available to
  // unprivileged users, so free space excludes reserved blocks, and the 64-bit casts keep the
  // products from overflowing.
  space.clusterBytes = info.f_frsize;
  space.freeClusters = info.f_bavail;
  space.freeToCaller = static_cast<uint64_t>(info.f_bavail) * info.f_frsize;
  space.total = static_cast<uint64_t>(info.f_blocks) * info.f_frsize;
  return space;
}

std::string FileSystemName(char letter) {
  const std::optional<std::string> root = DriveRoot(letter);
  if (!root) return {};
  const std::optional<Mount> mount = MountAt(*root);
  return mount ? mount->type.substr(0, kMaxNameLength) : std::string();
}

std::string VolumeLabel(char letter) {
  const std::optional<std::string> root = DriveRoot(letter);
  if (!root) return {};
  const std::optional<Mount> mount = MountAt(*root);
  if (!mount) return {};
  const std::string device = RealPath(mount->device);
  if (device.empty()) return {};
  DIR* labels = opendir("/dev/disk/by-label");
  if (!labels) return {};
  std::string label;
  while (const dirent* entry = readdir(labels)) {
    const std::string name = entry->d_name;
    if (name == "." || name == "..") continue;
    // Each label link is resolved and compared with the resolved mount device; the first match
    // wins, and no match leaves the label empty.
    if (RealPath("/dev/disk/by-label/" + name) == device) {
      label = DecodeLabel(name).substr(0, kMaxNameLength);
      break;
    }
  }
  closedir(labels);
  return label;
}

}  // namespace package
