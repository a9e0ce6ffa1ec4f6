// Building a package from the files of one folder.
//
// Which files: in name order (ASCII case folded), each listed item is tested in
// this order: a folder (or anything that is not a regular file) is skipped; ".def"
// is skipped; ".lum" is skipped unless sources are included; with a filter, a name
// that does not occur in the lower-cased filter text is skipped; a name of 45
// characters or more ends the build with code 5; a name whose last or second-to-last
// character is "_" is skipped. Media files are stored as they are, every other file
// compressed under its name + "__" (so it must have at most 43 characters, else
// code 5). Every name is checked before any file is read, the compressed copies
// live only in memory, and the output is written under a temporary name and renamed
// into place at the end, so a failed build leaves the source folder and any earlier
// output untouched.
#include <algorithm>
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "lang/TextOps.h"
#include "package/Compressor.h"
#include "package/FileBytes.h"
#include "package/Package.h"

namespace package {
namespace {

constexpr int kOpenAttempts = 5001;  // the first try and 5,000 retries

struct SourceFile {
  std::string name;
  bool media;
};

std::vector<std::string> ListFolder(const std::string& folder, bool& listed) {
  std::vector<std::string> names;
  DIR* listing = ::opendir(folder.c_str());
  listed = listing != nullptr;
  if (!listing) return names;
  while (const dirent* item = ::readdir(listing)) {
    const std::string name = item->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  ::closedir(listing);
  std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
    const std::string la = lang::AsciiLower(a), lb = lang::AsciiLower(b);
    return la != lb ? la < lb : a < b;
  });
  return names;
}

bool EndsInUnderscore(const std::string& name) {
  const size_t n = name.size();
  return (n >= 1 && name[n - 1] == '_') || (n >= 2 && name[n - 2] == '_');
}

// Applies the skip rules; returns kBuildDone or kBuildNameTooLong.
int SelectFiles(const std::string& folder, const std::vector<std::string>& names, const std::string& filter,
                bool includeSources, std::vector<SourceFile>& files) {
  for (const std::string& name : names) {
    struct stat info {};
    if (::stat((folder + name).c_str(), &info) != 0 || !S_ISREG(info.st_mode)) continue;
    const std::string extension = LowerExtension(name);
    if (extension == ".def") continue;
    if (extension == ".lum" && !includeSources) continue;
    if (!filter.empty() && filter.find(lang::AsciiLower(name)) == std::string::npos) continue;
    if (name.size() >= kRecordNameField) return kBuildNameTooLong;
    if (EndsInUnderscore(name)) continue;
    // A name the reader would refuse (a "\", "..", a control character) is left
    // out rather than written into a package no engine opens.
    if (!IsSafeEntryName(name)) continue;
    const bool media = IsMediaName(name);
    if (!media && name.size() + 2 > kRecordNameField) return kBuildNameTooLong;
    files.push_back({name, media});
  }
  return kBuildDone;
}

bool ReadSource(PackageState& state, const std::string& path, std::string& bytes) {
  for (int attempt = 0; attempt < kOpenAttempts; ++attempt) {
    if (attempt > 0 && state.processMessages) state.processMessages();
    if (ReadWholeFile(path, bytes)) return true;
    if (errno == ENOENT) return false;  // gone: no retry brings it back
  }
  return false;
}

// The output under a temporary name beside it, renamed over it when complete.
class PendingOutput {
 public:
  explicit PendingOutput(std::string path) : path_(std::move(path)), temporary_(path_ + ".raz-part") {}
  ~PendingOutput() {
    if (fd_ >= 0) ::close(fd_);
    if (!committed_) ::unlink(temporary_.c_str());
  }
  bool Create() {
    ::unlink(temporary_.c_str());
    fd_ = ::open(temporary_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    return fd_ >= 0;
  }
  int fd() const { return fd_; }
  bool Commit() {
    const bool closed = ::close(fd_) == 0;
    fd_ = -1;
    committed_ = closed && ::rename(temporary_.c_str(), path_.c_str()) == 0;
    return committed_;
  }

 private:
  std::string path_;
  std::string temporary_;
  int fd_ = -1;
  bool committed_ = false;
};

}  // namespace

int BuildPackage(PackageState& state, const std::string& sourceFolder, const std::string& outputPath,
                 const std::string& filter, bool includeSources, const std::string& familyId) {
  const std::string folder = NormalizeFolder(sourceFolder);
  bool listed = false;
  const std::vector<std::string> names = ListFolder(folder, listed);
  if (!listed) return kBuildCannotRead;
  std::vector<SourceFile> files;
  if (const int code = SelectFiles(folder, names, lang::AsciiLower(filter), includeSources, files); code != kBuildDone)
    return code;
  if (files.size() >= kMaxBuildEntries) return kBuildTooManyFiles;

  PackageHeader header = state.current;
  header.familyId = familyId.substr(0, kFamilySize);
  std::vector<PackageEntry> entries(files.size());
  for (size_t n = 0; n < files.size(); ++n)
    entries[n].storedName = files[n].media ? files[n].name : files[n].name + kCompressedSuffix;

  PendingOutput output(NormalizePath(outputPath));
  if (!output.Create()) return kBuildCannotCreate;
  const std::string placeholder = FormatPackageHeader(header, entries);
  if (!WriteAll(output.fd(), placeholder.data(), placeholder.size())) return kBuildCannotCreate;
  std::string contents, compressed;
  for (size_t n = 0; n < files.size(); ++n) {
    if (!ReadSource(state, folder + files[n].name, contents)) return kBuildCannotRead;
    if (!files[n].media) {
      CompressBuffer(contents, compressed);  // an empty file is stored as the bare 5-byte header
      contents.swap(compressed);
    }
    if (!WriteAll(output.fd(), contents.data(), contents.size())) return kBuildCannotCreate;
    entries[n].size = contents.size();
    if (state.buildProgress) state.buildProgress(n + 1, files.size());
  }
  const std::string final = FormatPackageHeader(header, entries);
  if (::pwrite(output.fd(), final.data(), final.size(), 0) != static_cast<ssize_t>(final.size()) || !output.Commit())
    return kBuildCannotCreate;
  return kBuildDone;
}

}  // namespace package
