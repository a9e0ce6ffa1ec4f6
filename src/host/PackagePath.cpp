// The package path rules of start-up (see PackagePath.h). Paths keep their letter
// case: file names on this system are case-sensitive, so only the ".qel" and ".exe"
// tests ignore case.
#include "host/PackagePath.h"

#include <sys/stat.h>

#include "host/HostState.h"
#include "lang/TextOps.h"

namespace host {

namespace {

// Strips spaces, tabs, carriage returns and line feeds from both ends, so "  /NoRestart\r" gives
// "/NoRestart"; an empty or all-blank text gives an empty string.
std::string Trimmed(const std::string& text) {
  size_t first = text.find_first_not_of(" \t\r\n");
  if (first == std::string::npos) return {};
  size_t last = text.find_last_not_of(" \t\r\n");
  return text.substr(first, last - first + 1);
}

bool IsRegularFile(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

}  // namespace

// A non-empty argument 1 is returned as given; an empty one falls back to the engine's own path,
// as does a missing one.
std::string ResolvePackagePath(const std::vector<std::string>& args, const std::string& ownPath) {
  if (args.size() > 1 && !args[1].empty()) return args[1];
  std::string lower = lang::AsciiLower(ownPath);
  std::string path;
  bool replaced = false;
  for (size_t i = 0; i < ownPath.size();) {
    // Every ".exe" in any letter case is replaced, not only a final one: "/opt/Run.EXE" gives
    // "/opt/Run.qel". Near the end, compare shortens the compared tail, which then simply does not
    // match.
    if (lower.compare(i, 4, ".exe") == 0) {
      path += ".qel";
      i += 4;
      replaced = true;
    } else {
      path += ownPath[i++];
    }
  }
  // "/opt/run" gives "/opt/run.qel"; an empty own path stays empty, which EarlyExitMessage turns
  // into the version line.
  if (!replaced && !path.empty()) path += ".qel";
  return path;
}

bool WantsNoRestart(const std::vector<std::string>& args) {
  return args.size() > 2 && lang::AsciiLower(Trimmed(args[2])) == "/norestart";
}

// ".qel" may stand anywhere in the path and in any case, so "a.QEL.bak" is treated as a package
// path; a directory with that name fails the regular-file test and reports "Cannot find".
std::string EarlyExitMessage(const std::string& packagePath) {
  if (lang::AsciiLower(packagePath).find(".qel") != std::string::npos) {
    if (IsRegularFile(packagePath)) return {};
    return "Cannot find " + packagePath + "##RazIvoriz version " + kEngineVersion;
  }
  if (!packagePath.empty()) return "Cannot read this file : " + packagePath;
  return std::string("razIvoriz version ") + kEngineVersion;
}

// Takes the same branches as EarlyExitMessage, so the status always matches the message shown.
int EarlyExitStatus(const std::string& packagePath) {
  if (lang::AsciiLower(packagePath).find(".qel") != std::string::npos)
    return IsRegularFile(packagePath) ? 0 : kExitNotFound;
  return kExitNoPackage;
}

bool WantsUsage(const std::vector<std::string>& args) {
  return args.size() > 1 && (args[1] == "--help" || args[1] == "-h");
}

const char kUsageText[] =
    "usage: razivoriz PACKAGE.qel [/norestart]\n"
    "Runs a package. Without PACKAGE.qel it runs the package named after the engine.\n"
    "Exit status: 0 the package ran; 2 no package named; 3 the package is not found;\n"
    "4 the package cannot be read; 5 no private temporary folder; 6 its main script\n"
    "cannot be loaded.\n";

// The name is cut at the last slash before the last dot is sought, so a dot in a folder does not
// count: "/a/b.d/game.v2.qel" gives "game.v2", and ".qel" gives "".
std::string PackageBaseName(const std::string& packagePath) {
  size_t slash = packagePath.find_last_of('/');
  std::string name = slash == std::string::npos ? packagePath : packagePath.substr(slash + 1);
  size_t dot = name.find_last_of('.');
  return dot == std::string::npos ? name : name.substr(0, dot);
}

}  // namespace host
