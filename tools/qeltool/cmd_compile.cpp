// qeltool compile: a source script (.lum) to a loadable compiled script (.tesk).
// Every bad line is reported; the output is written only when all lines compile.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "Tool.h"
#include "lang/Compiler.h"
#include "lang/Script.h"

namespace qeltool {
namespace {

// Reads a .lum source file whole, compiles it, and writes the result to a .tesk file named by -o
// or derived from the input name. When compiling fails, every diagnostic is printed to stderr as
// FILE:LINE: message (code N), the exit status is 1 and nothing is written. When it succeeds, the
// compiled text goes through ComplementBytes before writing, and a failed write removes the output
// file.
constexpr char kName[] = "compile";

int RunCompile(const std::vector<std::string>& args) {
  std::string input;
  std::string output;
  for (size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "-o") {
      if (i + 1 >= args.size()) return Fail(kName, "-o needs a file name");
      output = args[++i];
    } else if (input.empty()) {
      // The first argument that is not -o or its value is the input; any further one is rejected.
      input = args[i];
    } else {
      return Fail(kName, "unexpected argument '" + args[i] + "'");
    }
  }
  if (input.empty()) return Fail(kName, "no source file given (see qeltool compile --help)");
  // For example "scripts/main.lum" gives "scripts/main.tesk", and a name with no extension gets
  // ".tesk" appended.
  if (output.empty()) output = std::filesystem::path(input).replace_extension(".tesk").string();

  std::ifstream in(input, std::ios::binary);
  if (!in) return Fail(kName, "cannot read " + input);
  const std::string source((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // Reading to the end sets eofbit and failbit as a matter of course, so only bad() signals a real
  // read error.
  if (in.bad()) return Fail(kName, "cannot read " + input);

  lang::CompiledScript script;
  std::vector<lang::CompileDiagnostic> diagnostics;
  if (!lang::CompileSourceText(source, script, diagnostics)) {
    for (const lang::CompileDiagnostic& d : diagnostics)
      std::fprintf(stderr, "%s:%d: %s (code %d)\n", input.c_str(), d.sourceLine,
                   lang::CompileCodeMessage(d.code), d.code);
    return 1;
  }

  lang::ComplementBytes(script.text);
  std::ofstream out(output, std::ios::binary | std::ios::trunc);
  out.write(script.text.data(), static_cast<std::streamsize>(script.text.size()));
  out.close();
  // close() flushes, so this one check covers failures to open, write or flush.
  if (!out) {
    std::error_code ignored;
    // The partial or empty file is deleted so nothing half-written is left behind under the output
    // name.
    std::filesystem::remove(output, ignored);
    return Fail(kName, "cannot write " + output);
  }
  return 0;
}

const ToolRegistration kRegistration({kName, "FILE.lum [-o FILE.tesk]",
                                      "compile a source script into a loadable script",
                                      RunCompile});

}  // namespace
}  // namespace qeltool
