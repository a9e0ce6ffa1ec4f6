// The passes of the script compiler, each a linear scan over one line or one piece
// of it. Compiler.cpp runs them in order; they are separate so each can be read,
// and tested through the compiler, on its own.
#pragma once
#include <string>
#include <string_view>

namespace lang::compiler {

// Tracks whether a left-to-right scan is inside double-quoted text. With the
// apostrophe rule a quote right after an apostrophe does not end quoted text.
class QuoteScan {
 public:
  explicit QuoteScan(bool apostropheRule = false) : apostropheRule_(apostropheRule) {}
  // Feeds byte c (previous: the byte before it, 0 at the start).
  void Feed(char previous, char c) {
    if (c != '"') return;
    if (!inside_) inside_ = true;
    else if (!(apostropheRule_ && previous == '\'')) inside_ = false;
  }
  bool inside() const { return inside_; }

 private:
  bool apostropheRule_;
  bool inside_ = false;
};

// The line up to its comment ("//" outside quoted text).
std::string_view StripComment(std::string_view line);

// 0 when quotes are closed and parentheses outside them balance, else the
// compile code (unclosed quote, or unbalanced parentheses).
int CheckQuotesAndParentheses(std::string_view line);

// Outside quoted text: drops blanks and backspaces, lowercases ASCII letters and
// turns "(" and ")" into the parameter opener and closer.
std::string Normalise(std::string_view line);

// Outside quoted text: "&&" becomes the AND connector, and the whole words true,
// false and null (not at the start of the line) become "1", "0" and nothing.
std::string ReplaceConstants(std::string_view line);

// Encloses every nested command of one parameter in a segment and marks the start
// of every plain word.
std::string EncloseCommands(std::string_view parameter);

// Compiles one parameter as a condition: operators become comparison and
// connector codes, and the whole is a segment opened by the condition marker.
std::string CompileCondition(std::string_view parameter);

// Encloses every variable reference ("&" name) of a word, parameter or
// assignment target in its own segment; "[&" nests a reference inside a name.
std::string MarkVariables(std::string_view piece);

// Outside quoted text, "." and "," from the second byte on become the word separator.
std::string SeparateWords(std::string_view line);

// Compiles the first argument of every inline choice "?(" as a condition.
std::string CompileChoices(std::string_view line);

// Drops the quotes and plain-word markers and turns the literal-quote byte into
// a double quote.
std::string Finish(std::string_view line);

}  // namespace lang::compiler
