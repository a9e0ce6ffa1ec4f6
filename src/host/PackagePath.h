// Which package the engine runs, from its command line: argument 1, or the path of
// the engine itself with ".exe" replaced by ".qel" (or ".qel" added when the name
// has no ".exe", as engines on this system have none).
#pragma once
#include <string>
#include <vector>

namespace host {

// args[0] is the engine's own path as started; ownPath the resolved executable.
std::string ResolvePackagePath(const std::vector<std::string>& args, const std::string& ownPath);

// Argument 2 is "/norestart" (compared trimmed and without regard to case).
bool WantsNoRestart(const std::vector<std::string>& args);

// The message that ends start-up before the package is opened, or empty when the
// path names an existing package: "Cannot find ...", "Cannot read this file : ..."
// or the version line for an empty path.
std::string EarlyExitMessage(const std::string& packagePath);

// The engine's exit statuses: 0 when the package ran, one of these when it could
// not (each after its message).
enum ExitStatus : int {
  kExitNoPackage = 2,        // no package path, or one that names no package ("Cannot read this file")
  kExitNotFound = 3,         // the package file does not exist ("Cannot find")
  kExitUnreadable = 4,       // the package header cannot be read, also on the retry
  kExitNoPrivateFolder = 5,  // no temporary folder that only this user may use
  kExitNoScript = 6,         // the main script cannot be loaded
};

// The exit status that goes with EarlyExitMessage (0 when that is empty).
int EarlyExitStatus(const std::string& packagePath);

// Argument 1 asks for the usage ("--help" or "-h"), which is printed on standard
// output with exit status 0.
bool WantsUsage(const std::vector<std::string>& args);
extern const char kUsageText[];

// The file name of the package without its folder and extension.
std::string PackageBaseName(const std::string& packagePath);

}  // namespace host
