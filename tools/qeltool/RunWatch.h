// qeltool run --watch: the application of a source folder, rebuilt and restarted
// whenever a file of the folder changes (see RunWatch.cpp).
#pragma once
#include <string>
#include <vector>

namespace qeltool {

// Builds `folder` with `tool` ("qeltool build"), runs `engine` on the package with
// `args`, and on every change of the folder builds again: only a successful build
// replaces the running application (same identity, from the folder's package.ini).
// Ends on SIGINT, SIGTERM or SIGHUP, stopping the application; returns 0, or 1 when
// the folder cannot be watched.
int WatchAndRun(const std::string& folder, const std::vector<std::string>& args, const std::string& tool,
                const std::string& engine);

}  // namespace qeltool
