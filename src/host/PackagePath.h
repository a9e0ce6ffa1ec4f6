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

// The file name of the package without its folder and extension.
std::string PackageBaseName(const std::string& packagePath);

}  // namespace host
