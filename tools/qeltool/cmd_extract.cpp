// qeltool extract: unpacks a package (or the entries a filter names) into a folder,
// expanding compressed entries. The folder is made when it does not exist.
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "Tool.h"
#include "package/Package.h"

namespace qeltool {
namespace {

// Unpacks a .qel package into a folder, optionally restricted by a filter of names joined by ^^.
// The package table is read first, both to reject a bad package before any folder is made and to
// count entries afterwards. OpenPackage does the actual writing into the folder. The count it
// reports comes from applying the prepared filter to each stored name in the table, so it counts
// selected entries, not files written.
constexpr char kName[] = "extract";

int RunExtract(const std::vector<std::string>& args) {
  // Takes two or three arguments: package, folder, and an optional filter.
  if (args.size() < 2) return Fail(kName, "needs a package and a folder (see qeltool extract --help)");
  if (args.size() > 3) return Fail(kName, "too many arguments");
  const std::string& packagePath = args[0];
  package::PackageTable table;
  package::TableError error;
  if (!package::ReadPackageTable(packagePath, table, &error)) return Fail(kName, packagePath + ": " + error.message);

  std::error_code code;
  // The error is ignored here; the is_directory check below catches both a failed creation and a
  // path that already exists as a plain file.
  std::filesystem::create_directories(args[1], code);
  if (!std::filesystem::is_directory(args[1])) return Fail(kName, "cannot make the folder " + args[1]);

  package::PackageState state;
  lang::Random random;
  package::OpenRequest request;
  request.targetFolder = args[1];
  request.filter = args.size() > 2 ? args[2] : "";
  if (!package::OpenPackage(state, random, packagePath, request))
    return Fail(kName, "some entries could not be written into " + args[1]);

  const std::string filter = package::PrepareExtractFilter(request.filter);
  size_t extracted = 0;
  for (const package::PackageEntry& entry : table.entries)
    if (package::ExtractFilterSelects(filter, entry.storedName)) ++extracted;
  // For example "3 of 10 entries extracted into out".
  std::printf("%zu of %zu entries extracted into %s\n", extracted, table.entries.size(), args[1].c_str());
  return 0;
}

const ToolRegistration kRegistration({kName, "FILE.qel DIR [FILTER]",
                                      "unpack a package into a folder (FILTER: names joined by ^^)", RunExtract});

}  // namespace
}  // namespace qeltool
