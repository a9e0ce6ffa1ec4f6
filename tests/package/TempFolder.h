// A scratch folder for package tests: made fresh under /tmp, removed with
// everything in it when the test ends.
#pragma once
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace test {

class TempFolder {
 public:
  TempFolder() {
    char name[] = "/tmp/raz-package-test-XXXXXX";
    // mkdtemp replaces the XXXXXX in place with a unique name and creates that folder; if it
    // fails, root_ is empty and Path gives paths relative to the working folder.
    root_ = ::mkdtemp(name) ? std::string(name) + "/" : std::string();
  }
  ~TempFolder() {
    std::error_code ignored;
    // The error_code overload keeps the destructor from throwing when removal fails.
    std::filesystem::remove_all(root_, ignored);
  }
  // Copies are forbidden because each copy's destructor would remove the same folder.
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  // The folder, ending with "/".
  const std::string& root() const { return root_; }
  std::string Path(const std::string& name) const { return root_ + name; }

  std::string Write(const std::string& name, const std::string& bytes) const {
    std::ofstream out(Path(name), std::ios::binary | std::ios::trunc);
    out << bytes;
    return Path(name);
  }
  std::string Read(const std::string& name) const {
    std::ifstream in(Path(name), std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    // When the file is missing, nothing is inserted and the result is an empty string.
    return bytes.str();
  }
  bool Exists(const std::string& name) const {
    std::error_code ignored;
    // symlink_status does not follow links, so a dangling link still counts as existing.
    return std::filesystem::exists(std::filesystem::symlink_status(Path(name), ignored));
  }
  std::string MakeFolder(const std::string& name) const {
    std::filesystem::create_directories(Path(name));
    return Path(name) + "/";
  }

 private:
  std::string root_;
};

}  // namespace test
