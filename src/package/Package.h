// The four operations on package files: open (read, make the working folder,
// register the instance, extract), build, summarise the header, and remove a
// working folder. Their process-wide state lives in PackageState, which an engine
// keeps (engine.State<PackageState>()) and a tool may keep on its own.
//
// Paths: a "\" in a path is taken as "/"; folder arguments may omit the final "/".
#pragma once
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "lang/Engine.h"
#include "package/PackageFormat.h"

namespace package {

struct PackageState : lang::SubsystemState {
  PackageHeader current;        // the current header fields
  std::string runningFamilyId;  // copied when the running package registers
  std::string workingFolder;    // ends with "/"; empty until one is made
  std::string runningPackagePath;  // the package the engine runs (set by the host)
  std::string tempRoot;         // ends with "/"; empty: DefaultTempRoot()
  int workingFolderLock = -1;   // held while the working folder is in use (WorkingFolder.h)
  std::string workingFolderLockPath;

  // Registers this process under a name ("sem_dedozeved" + identifier); set by the
  // host's platform layer. Without it nothing is registered.
  std::function<void(const std::string& name)> registerInstance;
  // Lets the message loop run while a retry waits; may be empty.
  std::function<void()> processMessages;
  // Told how far a build has come (files done, files in all); may be empty.
  std::function<void(size_t done, size_t total)> buildProgress;

  // The temporary root in use (tempRoot or the default).
  std::string TempRoot() const;
};

inline PackageState& State(lang::Engine& engine) { return engine.State<PackageState>(); }

inline constexpr char kInstancePrefix[] = "sem_dedozeved";

// Result codes of BuildPackage.
enum BuildCode : int {
  kBuildDone = 0,
  kBuildCannotCreate = 1,  // the output file cannot be created
  kBuildTooManyFiles = 2,  // 5,000 files or more
  kBuildCannotRead = 3,    // a source file cannot be opened
  kBuildNameTooLong = 5,   // a stored name does not fit its 45-byte field
};

struct OpenRequest {
  std::string targetFolder;       // used when makeWorkingFolder is false
  bool makeWorkingFolder = false; // make a new working folder, the current directory
  std::string filter;             // names separated by "^^"; empty: every entry
  bool registerInstance = false;  // copy the family identifier and register
};

// Reads the package, refusing it (false, nothing written, nothing registered, the
// current header unchanged) when the file is missing or its header or table is not
// sound; then registers, makes the working folder and extracts the selected
// entries, expanding compressed ones. False also when an entry cannot be written
// (the others are still extracted).
bool OpenPackage(PackageState& state, lang::Random& random, const std::string& packagePath,
                 const OpenRequest& request);
inline bool OpenPackage(lang::Engine& engine, const std::string& packagePath, const OpenRequest& request) {
  return OpenPackage(State(engine), engine.random, packagePath, request);
}

// Writes a package of the files of `sourceFolder` (see the skip rules in
// BuildPackage.cpp) with the current header fields and `familyId`. The source
// folder is only read; the output appears whole or not at all.
int BuildPackage(PackageState& state, const std::string& sourceFolder, const std::string& outputPath,
                 const std::string& filter, bool includeSources, const std::string& familyId);

// "packageId^^previousId^^shortNote^^longNote^^familyId^^countField", or nothing
// when the file does not exist.
std::optional<std::string> ReadPackageHeader(const std::string& packagePath);

// Reads the header and table of a package file without extracting anything.
bool ReadPackageTable(const std::string& packagePath, PackageTable& table, TableError* error = nullptr);

// Deletes the files of a working folder and then the folder. Never follows a
// symbolic link and refuses (false) any folder that is not inside the temporary
// root. True when the folder does not exist.
bool DeleteWorkingFolder(PackageState& state, const std::string& folder);

// A folder only this user may use, made on first use: $XDG_RUNTIME_DIR/dedozeved/,
// else ($TMPDIR or /tmp)/dedozeved-UID/, else (when that name is taken by someone
// else or a link) a fresh one made by mkdtemp. Empty when none is safe.
std::string DefaultTempRoot();
// "\" taken as "/".
std::string NormalizePath(std::string_view path);
// NormalizePath plus a final "/".
std::string NormalizeFolder(std::string_view folder);

}  // namespace package
