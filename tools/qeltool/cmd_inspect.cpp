// qeltool inspect: shows a package's header fields and its entry table.
#include <cstdio>
#include <string>
#include <vector>

#include "Tool.h"
#include "package/Package.h"

namespace qeltool {
namespace {

constexpr char kName[] = "inspect";

int RunInspect(const std::vector<std::string>& args) {
  if (args.size() != 1) return Fail(kName, args.empty() ? "no package given (see qeltool inspect --help)" : "too many arguments");
  package::PackageTable table;
  package::TableError error;
  if (!package::ReadPackageTable(args[0], table, &error)) return Fail(kName, args[0] + ": " + error.message);

  const struct {
    const char* label;
    const std::string& value;
  } fields[] = {
      {"family id", table.header.familyId},
      {"package id", table.header.packageId},
      {"previous package id", table.header.previousPackageId},
      {"short note", table.header.shortNote},
      {"long note", table.header.longNote},
  };
  for (const auto& field : fields) std::printf("%-20s %s\n", (std::string(field.label) + ":").c_str(), field.value.c_str());
  std::printf("%-20s %zu\n\n", "entries:", table.entries.size());
  std::printf("%12s  %-10s  %s\n", "size", "kind", "stored name");
  for (const package::PackageEntry& entry : table.entries)
    std::printf("%12ju  %-10s  %s\n", static_cast<uintmax_t>(entry.size), entry.compressed() ? "compressed" : "stored",
                entry.storedName.c_str());
  return 0;
}

const ToolRegistration kRegistration({kName, "FILE.qel", "show a package's header and entry table", RunInspect});

}  // namespace
}  // namespace qeltool
