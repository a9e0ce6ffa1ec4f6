// The "qel" command: scripts build, rebuild, inspect and extract packages, read and
// set the running package's header fields, and compile source lines.
#include <sys/stat.h>

#include "lang/Compiler.h"
#include "lang/Evaluator.h"
#include "lang/Params.h"
#include "package/Package.h"
#include "package/QelCommand.h"

namespace package {

namespace {

using lang::Engine;
using lang::Result;

// The "qel" command picks its operation by word 2 and, for header, currentheader, extracted and
// code, a second table by word 3. Every operation works on the engine's shared PackageState
// through State(e). Create and Extract snapshot four fields of the current header with
// SavedHeader, so whatever the build or the extraction writes there is put back when they return.
// Text fields are cut to fixed byte lengths: identifiers to 16, the short note to 50, the long
// note to 200 and the family identifier to 10.
std::string Cut(const std::string& text, size_t size) { return text.substr(0, size); }

// Clears the read-only state of a package file about to be replaced.
void MakeWritable(const std::string& path) {
  struct stat st {};
  // Only the permission bits (07777) are kept, plus owner write; a path that cannot be stat'ed,
  // such as an output not yet made, is left alone.
  if (::stat(path.c_str(), &st) == 0) ::chmod(path.c_str(), (st.st_mode | S_IWUSR) & 07777);
}

// The four header fields a build or an extraction must leave as they were.
struct SavedHeader {
  // Holds a reference to the header, so the header must outlive this object.
  explicit SavedHeader(PackageHeader& header)
      : header_(header),
        packageId_(header.packageId),
        previousId_(header.previousPackageId),
        shortNote_(header.shortNote),
        longNote_(header.longNote) {}
  // Runs on every return of the enclosing function, after the returned value has been computed.
  ~SavedHeader() {
    header_.packageId = packageId_;
    header_.previousPackageId = previousId_;
    header_.shortNote = shortNote_;
    header_.longNote = longNote_;
  }

 private:
  PackageHeader& header_;
  std::string packageId_, previousId_, shortNote_, longNote_;
};

Result Rebuild(Engine& e) {
  PackageState& state = State(e);
  // Without a running package or a working folder, the result is the build code
  // kBuildCannotCreate.
  if (state.runningPackagePath.empty() || state.workingFolder.empty()) return lang::IntegerText(kBuildCannotCreate);
  MakeWritable(state.runningPackagePath);
  // Writes the working folder back over the running package, with no filter, no sources and the
  // running family identifier.
  return lang::IntegerText(
      BuildPackage(state, state.workingFolder, state.runningPackagePath, "", false, state.runningFamilyId));
}

Result Create(Engine& e) {
  PackageState& state = State(e);
  PackageHeader& header = state.current;
  // Word p1 is the source folder, p2 the output package and p3 the filter.
  std::string source = NormalizeFolder(Param(e, 1)), output = NormalizePath(Param(e, 2)), filter = Param(e, 3);
  bool includeSources = lang::FlagParam(e, 9);
  std::string familyId = Given(e, 8) ? Cut(Param(e, 8), 10) : state.runningFamilyId;
  // Must be made before the lines below change the header.
  SavedHeader saved(header);
  // Must come before the identifier is replaced: without p5, the old identifier becomes the
  // previous one, for example "A" becomes the previous identifier of the new package.
  header.previousPackageId = Given(e, 5) ? Cut(Param(e, 5), 16) : header.packageId;
  header.packageId = Given(e, 4) ? Cut(Param(e, 4), 16) : MakeUniqueId(e.random);
  // Notes that are not given keep their current values for the build.
  if (Given(e, 6)) header.shortNote = Cut(Param(e, 6), 50);
  if (Given(e, 7)) header.longNote = Cut(Param(e, 7), 200);
  MakeWritable(output);
  return lang::IntegerText(BuildPackage(state, source, output, filter, includeSources, familyId));
}

Result HeaderGet(Engine& e) { return ReadPackageHeader(NormalizePath(Param(e, 1))); }

constexpr lang::SubCommand kHeaderCommands[] = {{"get", HeaderGet}};
Result Header(Engine& e) { return lang::DispatchSubCommand(e, kHeaderCommands, 3); }

Result CurrentHeaderSet(Engine& e) {
  PackageState& state = State(e);
  // Unlike create, every field is overwritten from p1 to p5.
  state.current.packageId = Cut(Param(e, 1), 16);
  state.current.previousPackageId = Cut(Param(e, 2), 16);
  state.current.shortNote = Cut(Param(e, 3), 50);
  state.current.longNote = Cut(Param(e, 4), 200);
  state.runningFamilyId = Cut(Param(e, 5), 10);
  return std::nullopt;
}

Result CurrentHeaderGet(Engine& e) {
  const PackageState& state = State(e);
  const PackageHeader& h = state.current;
  // The fields are joined in a fixed order, for example "id^^prev^^short^^long^^fam".
  return h.packageId + "^^" + h.previousPackageId + "^^" + h.shortNote + "^^" + h.longNote + "^^" +
         state.runningFamilyId;
}

constexpr lang::SubCommand kCurrentHeaderCommands[] = {{"set", CurrentHeaderSet}, {"get", CurrentHeaderGet}};
Result CurrentHeader(Engine& e) { return lang::DispatchSubCommand(e, kCurrentHeaderCommands, 3); }

Result Extract(Engine& e) {
  PackageState& state = State(e);
  OpenRequest request;
  request.targetFolder = NormalizeFolder(Param(e, 2));
  request.filter = Param(e, 3);
  std::string path = NormalizePath(Param(e, 1));
  SavedHeader saved(state.current);  // the family identifier keeps the extracted package's
  return lang::FlagText(OpenPackage(state, e.random, path, request));
}

// SavedHeader does not restore familyId, so this still holds the value the last extraction set.
Result ExtractedFamilyId(Engine& e) { return State(e).current.familyId; }

constexpr lang::SubCommand kExtractedCommands[] = {{"familyid", ExtractedFamilyId}};
Result Extracted(Engine& e) { return lang::DispatchSubCommand(e, kExtractedCommands, 3); }

Result CodeCompile(Engine& e) {
  std::string name = Param(e, 1);
  // Word p1 names the line and p2 is an integer that defaults to 0.
  return lang::IntegerText(lang::CompileLine(e, name, lang::IntParam(e, 2, 0)));
}

constexpr lang::SubCommand kCodeCommands[] = {{"compile", CodeCompile}};
Result Code(Engine& e) { return lang::DispatchSubCommand(e, kCodeCommands, 3); }

constexpr lang::SubCommand kQelCommands[] = {
    {"rebuild", Rebuild},   {"create", Create},       {"header", Header},
    {"currentheader", CurrentHeader}, {"extract", Extract}, {"extracted", Extracted},
    {"code", Code},
};

Result QelCommand(Engine& e) { return lang::DispatchSubCommand(e, kQelCommands, 2); }

}  // namespace

void OpenQel(lang::Engine& engine) { engine.commands.Add("qel", QelCommand); }

}  // namespace package
