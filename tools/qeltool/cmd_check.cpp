// qeltool check: the script checker on a folder's scripts or on one source file.
// Exit status 0 when nothing is found, 1 when something is (or nothing could be checked).
#include <cstdio>
#include <string>
#include <vector>

#include "Checker.h"
#include "Tool.h"

namespace qeltool {
namespace {

constexpr char kName[] = "check";

int RunCheck(const std::vector<std::string>& args) {
  if (args.size() != 1) return Fail(kName, "give one folder or .lum file (see qeltool check --help)");
  std::error_code code;
  if (!std::filesystem::exists(args[0], code)) return Fail(kName, "cannot find " + args[0]);
  const int findings = CheckPath(args[0], stdout);
  return findings == 0 ? 0 : 1;
}

const ToolRegistration kRegistration(
    {kName, "DIR|FILE.lum",
     "report what compiles but reads otherwise: unclosed blocks, dropped text, undeclared calls, "
     "comments kept as code, surprising arithmetic (FILE:LINE: warning: ...)",
     RunCheck});

}  // namespace
}  // namespace qeltool
