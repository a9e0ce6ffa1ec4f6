// qeltool disasm: shows each line of a compiled script in source-like form with the
// line number the engine uses for it (counted from 0, blank lines not counted).
#include <array>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "Tool.h"
#include "lang/Bytes.h"
#include "lang/Script.h"

namespace qeltool {
namespace {

constexpr char kName[] = "disasm";

// How each byte code of a compiled line is shown.
struct ByteName {
  char code;
  std::string_view shown;
};
constexpr std::array<ByteName, 14> kByteNames{{
    {lang::bytes::kParamOpen, "("},   // parameter opener
    {lang::bytes::kParamClose, ")"},  // parameter closer
    {lang::bytes::kSegOpen, "["},     // segment opener
    {lang::bytes::kSegClose, "]"},    // segment closer
    {lang::bytes::kCondition, " "},   // condition marker
    {lang::bytes::kWordSep, "."},     // word and parameter separator
    {lang::bytes::kNotEqual, "<>"},
    {lang::bytes::kLess, "<"},
    {lang::bytes::kGreater, ">"},
    {lang::bytes::kEqual, "="},
    {lang::bytes::kLessEq, "<="},
    {lang::bytes::kGreaterEq, ">="},
    {lang::bytes::kAnd, "&&"},
    {lang::bytes::kOr, "||"},
}};

std::string Shown(std::string_view compiled) {
  std::string out;
  out.reserve(compiled.size());
  for (char c : compiled) {
    bool named = false;
    for (const ByteName& row : kByteNames) {
      if (row.code != c) continue;
      out += row.shown;
      named = true;
      break;
    }
    if (named) continue;
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", byte);
      out += hex;
    } else {
      out += c;
    }
  }
  return out;
}

int RunDisasm(const std::vector<std::string>& args) {
  if (args.size() != 1) return Fail(kName, "give exactly one compiled script (see qeltool disasm --help)");
  lang::Script script;
  std::string error;
  if (!lang::LoadScriptFile(script, args[0], &error)) return Fail(kName, error);
  for (int n = 0; n < script.lineCount(); ++n) {
    const lang::ScriptLine& line = script.line(n);
    std::string text;
    if (!line.label.empty()) text = "&" + Shown(line.label) + " = ";
    text += Shown(line.code);
    std::printf("%5d  %s\n", n, text.c_str());
  }
  return 0;
}

const ToolRegistration kRegistration({kName, "FILE.tesk",
                                      "show a compiled script in source-like form",
                                      RunDisasm});

}  // namespace
}  // namespace qeltool
