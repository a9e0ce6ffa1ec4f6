// The script compiler: one source line into its compiled form, and whole source
// texts for the author's tool.
#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace lang {

class Engine;

// Result codes of one compilation.
enum CompileCode : int {
  kCompiled = 1,            // compiled and stored (an empty or comment-only line is left unchanged)
  kNoSuchArray = 2,         // no array variable of the given name
  kUnclosedQuote = 100,     // a double quote is not closed
  kUnbalanced = 101,        // parentheses outside quotes are not balanced
  kNoParameterList = 200,   // the command words are not followed by a parameter list
  kBadIf = 201,             // an "if" line without exactly one parameter
  kForWithoutParams = 202,  // a "for" line without parameters
};

// Compiles one source line in place. On any code other than kCompiled the line is
// left unchanged.
int CompileSourceLine(std::string& line);

// Compiles element `index` of the array variable `name` in place.
int CompileLine(Engine& engine, std::string_view name, int index);

// A message for a result code, as the author's tool prints it.
const char* CompileCodeMessage(int code);

struct CompileDiagnostic {
  int sourceLine;  // 1-based line of the source text
  int code;
};

struct CompiledScript {
  std::string text;             // compiled lines joined by CR LF (plain, not complemented)
  std::vector<int> sourceLines; // for each compiled line, its 1-based source line
};

// Compiles a whole source text line by line; blank and comment-only lines yield no
// compiled line. Returns false (and fills diagnostics) when any line fails.
bool CompileSourceText(std::string_view source, CompiledScript& out,
                       std::vector<CompileDiagnostic>& diagnostics);

}  // namespace lang
