// Fuzz target: arbitrary bytes as a package file, opened into a fresh folder. The
// reader must never write outside that folder, and a package it refuses must leave
// the folder empty.
#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "package/Package.h"

namespace {

struct Scratch {
  Scratch() {
    char name[] = "/tmp/raz-fuzz-open-XXXXXX";
    if (!::mkdtemp(name)) std::abort();
    root = std::string(name) + "/";
    std::filesystem::create_directory(root + "into");
  }
  std::string root;
};

size_t CountEntries(const std::string& folder) {
  size_t n = 0;
  for (const auto& e : std::filesystem::directory_iterator(folder)) {
    (void)e;
    ++n;
  }
  return n;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Scratch scratch;
  const std::string packagePath = scratch.root + "input.qel";
  const int fd = ::open(packagePath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  if (fd < 0 || ::write(fd, data, size) != static_cast<ssize_t>(size)) std::abort();
  ::close(fd);

  package::PackageState state;
  state.tempRoot = scratch.root + "temproot/";
  lang::Random random;
  package::OpenRequest request;
  request.targetFolder = scratch.root + "into/";
  request.filter = size > 0 && data[0] % 2 ? "a.txt^^b.jpg" : "";
  package::PackageTable table;
  const bool sound = package::ReadPackageTable(packagePath, table);
  package::OpenPackage(state, random, packagePath, request);
  const size_t written = CountEntries(request.targetFolder);
  if (!sound && written != 0) std::abort();
  if (written > table.entries.size()) std::abort();
  // Only the package, its folder of extracted files and nothing else in the root.
  if (CountEntries(scratch.root) != 2) std::abort();
  std::filesystem::remove_all(request.targetFolder);
  std::filesystem::create_directory(request.targetFolder);
  return 0;
}
