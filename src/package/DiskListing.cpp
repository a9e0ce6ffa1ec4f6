// Wildcard listings of one folder.
#include "package/DiskListing.h"

#include <dirent.h>
#include <fnmatch.h>
#include <sys/stat.h>

#include <algorithm>
#include <utility>

#include "lang/TextOps.h"

namespace package {
namespace {

// The wildcard in fnmatch's terms: "*.*" is "*", and "[" is literal.
std::string FnmatchPattern(std::string_view wildcard) {
  // "*.*" becomes a bare "*" so that it also matches names without a dot.
  if (wildcard == "*.*") return "*";
  std::string out;
  out.reserve(wildcard.size());
  for (char c : wildcard) {
    // "[[]" is a bracket expression holding only "[", so fnmatch reads the bracket literally; a
    // backslash cannot escape it because FNM_NOESCAPE makes backslashes ordinary. For example,
    // "a[1]" becomes "a[[]1]", and the lone "]" after it is literal too.
    if (c == '[') out += "[[]";
    else out.push_back(c);
  }
  return out;
}

bool IsFolder(const std::string& path) {
  struct stat info {};
  return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

}  // namespace

bool WildcardMatches(std::string_view wildcard, std::string_view name) {
  const std::string pattern = FnmatchPattern(wildcard);
  const std::string text(name);
  return fnmatch(pattern.c_str(), text.c_str(), FNM_CASEFOLD | FNM_NOESCAPE) == 0;
}

std::vector<std::string> ListEntries(std::string_view pattern, EntryKind kind) {
  const size_t slash = pattern.rfind('/');
  const std::string folder(slash == std::string_view::npos ? std::string_view() : pattern.substr(0, slash + 1));
  const std::string wildcard = FnmatchPattern(slash == std::string_view::npos ? pattern : pattern.substr(slash + 1));
  std::vector<std::string> names;
  // A pattern ending in "/" has an empty wildcard and lists nothing.
  if (wildcard.empty()) return names;
  DIR* dir = opendir(folder.empty() ? "." : folder.c_str());
  if (!dir) return names;
  std::vector<std::pair<std::string, std::string>> sorted;  // (folded name, name)
  while (const dirent* entry = readdir(dir)) {
    const std::string name = entry->d_name;
    if (fnmatch(wildcard.c_str(), name.c_str(), FNM_CASEFOLD | FNM_NOESCAPE) != 0) continue;
    // stat follows links, so a link to a folder counts as a folder; a name that stat fails on
    // counts as a file.
    const bool isFolder = IsFolder(folder + name);
    if (kind == EntryKind::Files ? isFolder : (!isFolder || name == "." || name == "..")) continue;
    sorted.emplace_back(lang::AsciiLower(name), name);
  }
  closedir(dir);
  // Pairs sort by their lowered name first, with ties broken by the original name.
  std::sort(sorted.begin(), sorted.end());
  names.reserve(sorted.size());
  for (auto& entry : sorted) names.push_back(std::move(entry.second));
  return names;
}

}  // namespace package
