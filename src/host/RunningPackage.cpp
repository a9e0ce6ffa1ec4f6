// Opening the running package (see RunningPackage.h).
#include "host/RunningPackage.h"

#include "host/EngineUtilities.h"
#include "host/HostState.h"
#include "package/Package.h"
#include "package/WorkingFolder.h"

namespace host {

OpenOutcome OpenRunningPackage(lang::Engine& engine) {
  HostState& host = State(engine);
  package::PackageState& packages = package::State(engine);
  // A package without a family (or an identifier) would register under the engine's
  // own name a second time and make every engine count twice: such a name is skipped.
  packages.registerInstance = [&host](const std::string& name) {
    if (name == kSemaphoreName) return;
    if (auto registration = platform::InstanceRegistry().Register(name))
      host.registrations.push_back(std::move(registration));
  };
  packages.processMessages = [] { ProcessPendingMessages(); };

  if (packages.TempRoot().empty()) return OpenOutcome::kNoPrivateFolder;
  package::OpenRequest request;
  request.makeWorkingFolder = true;
  request.registerInstance = true;
  // A package refused before its working folder was made has an unreadable header;
  // an entry that could not be written leaves the rest of start-up to fail on its own.
  package::OpenPackage(engine, host.packagePath, request);
  if (packages.workingFolder.empty()) {
    // The header was read but no folder could be made in a root that checked out.
    package::PackageTable table;
    return package::ReadPackageTable(host.packagePath, table) ? OpenOutcome::kNoPrivateFolder
                                                              : OpenOutcome::kUnreadable;
  }
  host.workingFolder = packages.workingFolder;
  packages.runningPackagePath = host.packagePath;
  host.packageId = packages.current.packageId;
  host.familyId = packages.runningFamilyId;
  return OpenOutcome::kOpened;
}

void RemoveWorkingFolder(lang::Engine& engine) {
  package::PackageState& packages = package::State(engine);
  if (!State(engine).keepWorkingFolder && !packages.workingFolder.empty())
    package::DeleteWorkingFolder(packages, packages.workingFolder);
  package::ReleaseWorkingFolder(packages);
}

}  // namespace host
