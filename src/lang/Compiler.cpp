// The script compiler: turns one source line into one compiled statement (the
// passes live in CompilerSteps.cpp), compiles array elements in place for the
// "qel" command, and whole source texts for the author's tool.
#include "lang/Compiler.h"

#include <algorithm>
#include <array>

#include "lang/Bytes.h"
#include "lang/CompilerSteps.h"
#include "lang/Engine.h"

namespace lang {
namespace {

using namespace compiler;

// A statement split into its parts before they are marked and assembled.
struct Statement {
  bool hasTarget = false;
  std::string target;
  std::vector<std::string> words;
  std::vector<std::string> params;
};

// The position of the closer matching the opener at `open`, or the end of the text.
size_t MatchingCloser(std::string_view line, size_t open) {
  QuoteScan quotes;
  long depth = 0;
  for (size_t i = open; i < line.size(); ++i) {
    const char c = line[i];
    quotes.Feed(0, c);
    if (quotes.inside() || c == '"') continue;
    if (c == bytes::kParamOpen) ++depth;
    if (c == bytes::kParamClose && --depth == 0) return i;
  }
  return line.size();
}

// Splits a parameter list (the bytes between its opener and closer) at the commas
// of its own level; blanks and tabs outside quoted text are dropped. An empty list
// holds no parameter.
std::vector<std::string> SplitParameters(std::string_view list) {
  std::vector<std::string> params(1);
  QuoteScan quotes;
  long depth = 1;
  for (char c : list) {
    quotes.Feed(0, c);
    if (quotes.inside() || c == '"') {
      params.back() += c;
      continue;
    }
    if (c == ' ' || c == '\t') continue;
    if (c == bytes::kParamOpen) ++depth;
    if (c == bytes::kParamClose) --depth;
    if (c == ',' && depth == 1) {
      params.emplace_back();
      continue;
    }
    params.back() += c;
  }
  if (params.size() == 1 && params[0].empty()) params.clear();
  return params;
}

std::vector<std::string> SplitWords(std::string_view words) {
  std::vector<std::string> out(1);
  for (char c : words) {
    if (c == '.') out.emplace_back();
    else out.back() += c;
  }
  return out;
}

// Splits the normalised line into target, words and parameters. Returns 0 or the
// compile code.
int SplitStatement(std::string line, Statement& st) {
  size_t wordsEnd;
  if (line[0] == '&') {
    const size_t equals = line.find('=');
    if (equals == std::string::npos) return kNoParameterList;  // a target needs its "="
    st.hasTarget = true;
    st.target = line.substr(1, equals - 1);
    st.words = {"s"};
    wordsEnd = equals;
  } else {
    wordsEnd = line.find_first_of(std::string_view("\x8F\x90=", 3));
    if (wordsEnd != std::string::npos && line[wordsEnd] == bytes::kParamClose) return kNoParameterList;
    st.words = SplitWords(std::string_view(line).substr(0, std::min(wordsEnd, line.size())));
  }
  if (wordsEnd == std::string::npos) return 0;  // a command without parameters
  if (line[wordsEnd] == '=') {
    // Property form and assignment: the rest of the line is the one parameter list.
    line[wordsEnd] = bytes::kParamOpen;
    line += bytes::kParamClose;
  }
  const size_t closer = MatchingCloser(line, wordsEnd);
  st.params = SplitParameters(std::string_view(line).substr(wordsEnd + 1, closer - wordsEnd - 1));
  return 0;
}

void RemoveLeadingAmpersand(std::string& param) {
  if (!param.empty() && param[0] == '&') param.erase(0, 1);
}

// The keywords the compiler treats specially. Returns 0 or the compile code.
int ApplySpecialForms(Statement& st) {
  const std::string& keyword = st.words[0];
  const std::string second = st.words.size() > 1 ? st.words[1] : std::string();
  if (keyword == "if" || keyword == "while") {
    if (st.words.size() == 1 && st.params.size() == 1) st.params[0] = CompileCondition(st.params[0]);
    if (keyword == "if" && second != "else" && second != "end" && st.params.size() != 1) return kBadIf;
  } else if (keyword == "for" && st.words.size() == 1) {
    if (st.params.empty()) return kForWithoutParams;
    RemoveLeadingAmpersand(st.params[0]);  // the loop variable is named, not read
  } else if (keyword == "function" && second != "exit" && second != "end") {
    for (std::string& param : st.params) RemoveLeadingAmpersand(param);  // declared names
  }
  return 0;
}

std::string Assemble(const Statement& st) {
  std::string out;
  if (st.hasTarget) out.append("&").append(MarkVariables(st.target)).append("=");
  for (size_t i = 0; i < st.words.size(); ++i) {
    if (i) out += bytes::kWordSep;
    out += MarkVariables(st.words[i]);
  }
  out += bytes::kParamOpen;
  for (size_t i = 0; i < st.params.size(); ++i) {
    if (i) out += bytes::kWordSep;
    out += MarkVariables(st.params[i]);
  }
  out += bytes::kParamClose;
  return out;
}

// Compiles one source line; `compiled` is left empty for a line that holds
// nothing once its comment and blanks are gone.
int CompileText(std::string_view source, std::string& compiled) {
  compiled.clear();
  const std::string_view text = StripComment(source);
  if (int code = CheckQuotesAndParentheses(text)) return code;
  std::string line = Normalise(text);
  if (line.empty()) return kCompiled;
  line = ReplaceConstants(line);
  if (line.empty()) return kCompiled;

  Statement st;
  if (int code = SplitStatement(std::move(line), st)) return code;
  for (std::string& param : st.params) param = EncloseCommands(param);
  if (int code = ApplySpecialForms(st)) return code;
  compiled = Finish(CompileChoices(SeparateWords(Assemble(st))));
  return kCompiled;
}

struct MessageRow {
  int code;
  const char* message;
};
constexpr std::array<MessageRow, 7> kMessages{{
    {kCompiled, "compiled"},
    {kNoSuchArray, "no array variable of that name"},
    {kUnclosedQuote, "a double quote is not closed"},
    {kUnbalanced, "parentheses are not balanced"},
    {kNoParameterList, "the command words are not followed by a parameter list"},
    {kBadIf, "an if statement needs exactly one parameter"},
    {kForWithoutParams, "a for statement needs parameters"},
}};

}  // namespace

int CompileSourceLine(std::string& line) {
  std::string compiled;
  const int code = CompileText(line, compiled);
  if (code == kCompiled && !compiled.empty()) line.swap(compiled);
  return code;
}

int CompileLine(Engine& engine, std::string_view name, int index) {
  const int variable = engine.variables.Find(name);
  if (variable < 0) return kNoSuchArray;
  Variable& array = engine.variables.at(variable);
  // An element beyond the array is an empty line: nothing to compile or store.
  if (index < 0 || index > array.highest()) return kCompiled;
  return CompileSourceLine(array.elements[static_cast<size_t>(index)]);
}

const char* CompileCodeMessage(int code) {
  for (const MessageRow& row : kMessages)
    if (row.code == code) return row.message;
  return "unknown compile result";
}

bool CompileSourceText(std::string_view source, CompiledScript& out,
                       std::vector<CompileDiagnostic>& diagnostics) {
  out = CompiledScript();
  diagnostics.clear();
  // Editors may start a UTF-8 file with a byte order mark; it is no part of the script.
  if (source.starts_with("\xEF\xBB\xBF")) source.remove_prefix(3);
  std::string compiled;
  int lineNumber = 0;
  size_t pos = 0;
  while (pos < source.size()) {
    size_t end = source.find_first_of("\r\n", pos);
    if (end == std::string_view::npos) end = source.size();
    ++lineNumber;
    // Authors indent with tabs as well as blanks; indentation is no part of a statement.
    std::string_view text = source.substr(pos, end - pos);
    while (!text.empty() && (text.front() == '\t' || text.front() == ' ')) text.remove_prefix(1);
    const int code = CompileText(text, compiled);
    if (code != kCompiled) {
      diagnostics.push_back({lineNumber, code});
    } else if (!compiled.empty()) {
      if (!out.sourceLines.empty()) out.text += "\r\n";
      out.text += compiled;
      out.sourceLines.push_back(lineNumber);
    }
    // CR, LF and CR LF each end one line.
    pos = end;
    if (pos < source.size() && source[pos] == '\r') ++pos;
    if (pos < source.size() && source[pos] == '\n') ++pos;
  }
  return diagnostics.empty();
}

}  // namespace lang
