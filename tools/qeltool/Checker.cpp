// The script checker (see Checker.h). Two views of every line: the source text,
// for what the compiler drops or reads differently than a reader would, and the
// compiled statement, for blocks and calls.
#include "Checker.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <iterator>
#include <set>
#include <string_view>

#include "lang/Bytes.h"
#include "lang/Compiler.h"
#include "lang/CompilerSteps.h"

namespace qeltool {
namespace {

namespace fs = std::filesystem;
namespace bytes = lang::bytes;

// The keywords the engine dispatches itself; any other first word calls a script function.
constexpr std::string_view kKeywords[] = {
    "s",      "?",     "doevent", "event",  "http",   "for",      "if",       "while",  "function", "return",
    "var",    "time",  "num",     "draw",   "window", "str",      "mouse",    "rs232",  "robot",    "screen",
    "keyboard", "path", "browser", "sci",   "menu",   "disk",     "inet",     "sound",  "udp",      "ftp",
    "extern", "app",   "system",  "qel",    "anim",   "reg",      "shortcut", "inputbox", "treeview",
};

bool IsKeyword(std::string_view word) {
  return std::find(std::begin(kKeywords), std::end(kKeywords), word) != std::end(kKeywords);
}

// The scripts a folder may hold, in the order the engine appends them.
constexpr const char* kFolderScripts[] = {"identity.lum", "_identity.lum", "_identity2.lum"};

struct SourceLine {
  int number;
  std::string text;      // without indentation
  std::string compiled;  // empty for a blank line or one that does not compile
};

std::vector<SourceLine> SplitAndCompile(std::string_view source) {
  std::vector<SourceLine> lines;
  if (source.starts_with("\xEF\xBB\xBF")) source.remove_prefix(3);
  size_t pos = 0;
  for (int number = 1; pos < source.size(); ++number) {
    size_t end = source.find_first_of("\r\n", pos);
    if (end == std::string_view::npos) end = source.size();
    std::string_view text = source.substr(pos, end - pos);
    while (!text.empty() && (text.front() == '\t' || text.front() == ' ')) text.remove_prefix(1);
    SourceLine line{number, std::string(text), std::string(text)};
    // The compiler leaves a blank or comment-only line unchanged.
    if (lang::CompileSourceLine(line.compiled) != lang::kCompiled || line.compiled == line.text) line.compiled.clear();
    lines.push_back(std::move(line));
    pos = end;
    if (pos < source.size() && source[pos] == '\r') ++pos;
    if (pos < source.size() && source[pos] == '\n') ++pos;
  }
  return lines;
}

// ---- The compiled view -------------------------------------------------------

// The command words of the statement that starts at `from` (up to the parameter
// opener, separated by the word separator). A word holding a segment (a variable
// reference) is kept with its bytes; the callers skip such names.
std::vector<std::string> WordsAt(std::string_view code, size_t from) {
  std::vector<std::string> words(1);
  for (size_t i = from; i < code.size() && code[i] != bytes::kParamOpen; ++i) {
    if (code[i] == bytes::kWordSep) words.emplace_back();
    else words.back() += code[i];
  }
  return words;
}

// The statement of a compiled line, after any assignment target.
size_t StatementStart(std::string_view code) {
  if (code.empty() || code[0] != '&') return 0;
  const size_t equals = code.find('=');
  return equals == std::string_view::npos ? code.size() : equals + 1;
}

bool HasSegment(const std::string& word) {
  return word.find(bytes::kSegOpen) != std::string::npos || word.find('&') != std::string::npos;
}

std::string Word(const std::vector<std::string>& words, size_t n) { return n < words.size() ? words[n] : ""; }

// Command words longer than this are no command (run-time words are short): a
// segment opener that far from a parameter opener is text a quote carried in.
constexpr size_t kLongestWords = 4096;

// Every command of a compiled line: the statement itself and each nested one. One
// pass from the end finds each opener's parameter opener, so a line full of
// openers costs no more than its length times the longest command words.
std::vector<std::vector<std::string>> Commands(std::string_view code) {
  std::vector<std::vector<std::string>> commands;
  commands.push_back(WordsAt(code, StatementStart(code)));
  std::vector<size_t> nested;
  size_t paramOpen = std::string_view::npos;
  for (size_t i = code.size(); i-- > 0;) {
    if (code[i] == bytes::kParamOpen) paramOpen = i;
    if (code[i] != bytes::kSegOpen || i + 1 >= code.size() || code[i + 1] == '&' || code[i + 1] == bytes::kCondition)
      continue;
    if (paramOpen != std::string_view::npos && paramOpen - i <= kLongestWords) nested.push_back(i + 1);
  }
  for (auto at = nested.rbegin(); at != nested.rend(); ++at) commands.push_back(WordsAt(code, *at));
  return commands;
}

enum class BlockKind { kIf, kWhile, kFor };

struct BlockRow {
  BlockKind kind;
  const char* opener;  // the keyword that opens it
  const char* closer;  // the word after it that ends it
};

constexpr BlockRow kBlocks[] = {
    {BlockKind::kIf, "if", "end"},
    {BlockKind::kWhile, "while", "end"},
    {BlockKind::kFor, "for", "next"},
};

struct OpenBlock {
  const BlockRow* row;
  int line;
};

// Walks the statements of one script in order, keeping the open blocks and the
// handler (event or function) they belong to.
class BlockChecker {
 public:
  BlockChecker(size_t script, std::vector<CheckFinding>& findings) : script_(script), findings_(findings) {}

  void Statement(const std::vector<std::string>& words, int line) {
    const std::string first = Word(words, 0), second = Word(words, 1);
    if (first == "event" || first == "function") {
      if (second == "exit") return Note();
      if (second == "end") return EndHandler(first, line);
      return StartHandler(first, second, line);
    }
    if (first == "return") return Note(true);
    for (const BlockRow& row : kBlocks) {
      if (first != row.opener) continue;
      if (second.empty()) blocks_.push_back({&row, line});
      else if (second == row.closer) Close(row, line);
      else if (second == "else" && row.kind == BlockKind::kIf) Else(line);
      return Note();
    }
    Note();
  }

  void Finish(int lastLine) { EndHandlerAt(lastLine, "the end of the script"); }

 private:
  void Add(int line, std::string message) { findings_.push_back({script_, line, std::move(message)}); }
  void Note(bool returns = false) { endsWithReturn_ = returns; }

  // The blocks still open when a handler ends are unclosed.
  void Unclosed(const std::string& where) {
    for (const OpenBlock& b : blocks_)
      Add(b.line, std::string(b.row->opener) + " without " + b.row->opener + "." + b.row->closer + " before " + where);
    blocks_.clear();
  }

  void EndHandlerAt(int line, const std::string& where) {
    Unclosed(where);
    if (handler_ == "event")
      Add(handlerLine_, "event." + handlerName_ + " without event.end before " + where);
    else if (handler_ == "function" && !endsWithReturn_)
      Add(handlerLine_, "function." + handlerName_ + " ends without return or function.end before " + where);
    handler_.clear();
    (void)line;
  }

  void StartHandler(const std::string& kind, const std::string& name, int line) {
    if (!handler_.empty()) EndHandlerAt(line, kind + "." + name + " (line " + std::to_string(line) + ")");
    handler_ = kind;
    handlerName_ = name;
    handlerLine_ = line;
    Note();
  }

  void EndHandler(const std::string& kind, int line) {
    Unclosed(kind + ".end (line " + std::to_string(line) + ")");
    if (handler_ != kind) Add(line, kind + ".end without " + kind + "." + (kind == "event" ? "NAME" : "NAME(...)"));
    // A function ends at each function.end; an event at its event.end.
    handler_.clear();
    Note(kind == "function");
  }

  void Close(const BlockRow& row, int line) {
    auto open = std::find_if(blocks_.rbegin(), blocks_.rend(), [&](const OpenBlock& b) { return b.row == &row; });
    const std::string closer = std::string(row.opener) + "." + row.closer;
    if (open == blocks_.rend()) {
      Add(line, closer + " without " + row.opener);
      return Note();
    }
    // Blocks opened after the one this closes are left open inside it.
    const size_t index = static_cast<size_t>(std::distance(open, blocks_.rend())) - 1;
    for (size_t i = index + 1; i < blocks_.size(); ++i)
      Add(blocks_[i].line, std::string(blocks_[i].row->opener) + " without " + blocks_[i].row->opener + "." +
                               blocks_[i].row->closer + " before " + closer + " (line " + std::to_string(line) + ")");
    blocks_.resize(index);
    Note();
  }

  void Else(int line) {
    if (blocks_.empty() || blocks_.back().row->kind != BlockKind::kIf) Add(line, "if.else outside an if block");
    Note();
  }

  size_t script_;
  std::vector<CheckFinding>& findings_;
  std::vector<OpenBlock> blocks_;
  std::string handler_;  // "event", "function" or empty
  std::string handlerName_;
  int handlerLine_ = 0;
  bool endsWithReturn_ = false;
};

// ---- The source view ---------------------------------------------------------

// Calls f(index, outsideQuotes) for every byte of the line.
template <typename F>
void ForEachByte(std::string_view text, F f) {
  lang::compiler::QuoteScan quotes;
  for (size_t i = 0; i < text.size(); ++i) {
    quotes.Feed(0, text[i]);
    f(i, !quotes.inside() && text[i] != '"');
  }
}

// Where the parameters start: after the first "(" or "=" outside quotes (after
// the "=" of an assignment). npos when the line has neither.
size_t ParametersStart(std::string_view text) {
  size_t found = std::string_view::npos;
  const bool assignment = !text.empty() && text[0] == '&';
  ForEachByte(text, [&](size_t i, bool outside) {
    if (found != std::string_view::npos || !outside) return;
    if (text[i] == '=' || (!assignment && text[i] == '(')) found = i + 1;
  });
  return found;
}

// Comment markers of other languages at the start of a line.
constexpr std::string_view kForeignComments[] = {"'", "#", ";", "--", "/*", "*", "rem "};

void CheckComment(std::string_view text, const SourceLine& line, size_t script, std::vector<CheckFinding>& out) {
  if (line.compiled.empty()) return;
  std::string lower(text.substr(0, 4));
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  for (std::string_view marker : kForeignComments) {
    if (!lower.starts_with(marker)) continue;
    out.push_back({script, line.number, "only // starts a comment: this line is compiled as a statement"});
    return;
  }
  if (text.size() > 1 && text[0] == '/' && text[1] != '/')
    out.push_back({script, line.number, "only // starts a comment: this line is compiled as a statement"});
}

// Text after the closing parenthesis of the first parameter list is dropped.
void CheckDroppedText(std::string_view text, const SourceLine& line, size_t script, std::vector<CheckFinding>& out) {
  if (text.empty() || text[0] == '&') return;  // an assignment's value is one parameter
  const size_t start = ParametersStart(text);
  if (start == std::string_view::npos || text[start - 1] != '(') return;
  int depth = 1;
  size_t close = std::string_view::npos;
  ForEachByte(text.substr(start), [&](size_t i, bool outside) {
    if (close != std::string_view::npos || !outside) return;
    if (text[start + i] == '(') ++depth;
    if (text[start + i] == ')' && --depth == 0) close = start + i;
  });
  if (close == std::string_view::npos) return;
  std::string_view rest = text.substr(close + 1);
  while (!rest.empty() && (rest.back() == ' ' || rest.back() == '\t')) rest.remove_suffix(1);
  while (!rest.empty() && (rest.front() == ' ' || rest.front() == '\t')) rest.remove_prefix(1);
  if (!rest.empty())
    out.push_back({script, line.number, "text after the parameter list is dropped: '" + std::string(rest) +
                                            "' (write one statement per line)"});
}

bool IsNameByte(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '&' || c == ':' || c == '@' || c == '.';
}

// Arithmetic read differently than written: a decimal number (the "." separates
// parameters), "*" after "/" in one term (multiplication binds tighter), and a
// number with a leading zero in an assigned value.
void CheckArithmetic(std::string_view text, const SourceLine& line, size_t script, std::vector<CheckFinding>& out) {
  const size_t start = ParametersStart(text);
  if (start == std::string_view::npos) return;
  const std::string_view params = text.substr(start);
  std::vector<size_t> termStart{0};  // per parenthesis depth: where the current term began
  std::vector<bool> divided{false};  // per depth: a "/" came in the current term
  bool decimalSeen = false, orderSeen = false, zeroSeen = false;
  const bool assignment = text[0] == '&';
  ForEachByte(params, [&](size_t i, bool outside) {
    const char c = params[i];
    if (!outside) {
      divided.back() = false;
      return;
    }
    const bool numberStart = std::isdigit(static_cast<unsigned char>(c)) && (i == 0 || !IsNameByte(params[i - 1]));
    if (numberStart) {
      size_t end = i;
      while (end < params.size() && std::isdigit(static_cast<unsigned char>(params[end]))) ++end;
      if (!decimalSeen && end + 1 < params.size() && params[end] == '.' &&
          std::isdigit(static_cast<unsigned char>(params[end + 1]))) {
        size_t last = end + 1;
        while (last < params.size() && std::isdigit(static_cast<unsigned char>(params[last]))) ++last;
        const std::string number(params.substr(i, last - i));
        out.push_back({script, line.number, number + " is read as two parameters, " + std::string(params.substr(i, end - i)) +
                                                " and " + std::string(params.substr(end + 1, last - end - 1)) +
                                                ": \".\" separates parameters and numbers are whole"});
        decimalSeen = true;
      } else if (assignment && !zeroSeen && c == '0' && end - i > 1 && (end >= params.size() || params[end] != '.')) {
        const std::string number(params.substr(i, end - i));
        std::string value = number;
        value.erase(0, value.find_first_not_of('0'));
        out.push_back({script, line.number, "an assigned value is read as arithmetic: " + number + " is stored as " +
                                                value + " (quote it to keep the text)"});
        zeroSeen = true;
      }
    }
    switch (c) {
      case '(':
        termStart.push_back(i + 1);
        divided.push_back(false);
        break;
      case ')':
        if (termStart.size() > 1) {
          termStart.pop_back();
          divided.pop_back();
        }
        break;
      case '/':
        divided.back() = true;
        break;
      case '*':
        if (divided.back() && !orderSeen) {
          size_t end = i + 1;
          while (end < params.size() && (IsNameByte(params[end]) || params[end] == '*' || params[end] == '/'))
            ++end;
          std::string_view term = params.substr(termStart.back(), end - termStart.back());
          while (!term.empty() && term.front() == ' ') term.remove_prefix(1);
          out.push_back({script, line.number, "'*' is applied before '/': " + std::string(term) +
                                                  " divides by the product; write the multiplication first or use parentheses"});
          orderSeen = true;
        }
        break;
      case '+': case '-': case ',': case '<': case '>': case '=': case '|': case '!':
        termStart.back() = i + 1;
        divided.back() = false;
        break;
      default:
        break;
    }
  });
}

// A variable reference ends at the first byte that is no name byte, so an index
// with parentheses (&a[(&i+1)*2]) reads another element than it shows.
void CheckIndexes(std::string_view text, const SourceLine& line, size_t script, std::vector<CheckFinding>& out) {
  size_t open = std::string_view::npos;  // the "[" of the reference being read
  bool found = false;
  ForEachByte(text, [&](size_t i, bool outside) {
    if (found || !outside) return;
    const char c = text[i];
    if (c == '[' && i > 0 && IsNameByte(text[i - 1])) open = i;
    else if (c == ']') open = std::string_view::npos;
    else if (c == '(' && open != std::string_view::npos) {
      size_t start = open;
      while (start > 0 && text[start - 1] != '&') --start;
      const size_t close = text.find(']', i);
      const std::string shown(text.substr(start > 0 ? start - 1 : 0, (close == std::string_view::npos ? text.size() : close + 1) - (start > 0 ? start - 1 : 0)));
      out.push_back({script, line.number, "a parenthesis ends the variable reference inside the index of " + shown +
                                              ": compute the index into a variable first"});
      found = true;
    } else if (open != std::string_view::npos && !IsNameByte(c) && c != '+' && c != '-' && c != '*' && c != '/' && c != '[') {
      open = std::string_view::npos;
    }
  });
}

// "&window.count()" in a parameter reads the variable "window" and keeps
// ".count()" as text: a "&" before a keyword with a sub-command is a slip for
// the command. (After a ".", as in draw.&img.width(), the reference is a word.)
void CheckKeywordReferences(std::string_view text, const SourceLine& line, size_t script,
                            std::vector<CheckFinding>& out) {
  const size_t start = ParametersStart(text);
  if (start == std::string_view::npos) return;
  bool found = false;
  ForEachByte(text, [&](size_t i, bool outside) {
    if (found || !outside || i < start || text[i] != '&' || text[i - 1] == '.') return;
    size_t end = i + 1;
    while (end < text.size() && std::isalnum(static_cast<unsigned char>(text[end]))) ++end;
    std::string word(text.substr(i + 1, end - i - 1));
    for (char& c : word) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (end >= text.size() || text[end] != '.' || !IsKeyword(word) || word == "s") return;
    size_t call = end + 1;
    while (call < text.size() && (IsNameByte(text[call]) && text[call] != '&')) ++call;
    if (call >= text.size() || text[call] != '(') return;
    out.push_back({script, line.number, "&" + word + " reads the variable " + word + ", not the command: write " +
                                            std::string(text.substr(i + 1, call - i - 1)) + "(...) without the &"});
    found = true;
  });
}

std::string CommandName(const std::vector<std::string>& words) {
  std::string name;
  for (size_t w = 0; w < words.size() && w < 4 && !words[w].empty(); ++w) {
    if (w) name += ':';
    name += words[w];
  }
  if (!name.empty() && name[0] == '_') name.erase(0, 1);
  return name;
}

bool ReadFile(const fs::path& path, std::string& text) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad();
}

}  // namespace

std::vector<CheckFinding> CheckScripts(const std::vector<CheckedScript>& scripts) {
  std::vector<CheckFinding> findings;
  std::vector<std::vector<SourceLine>> lines;
  std::set<std::string> functions, events;
  for (const CheckedScript& script : scripts) {
    lines.push_back(SplitAndCompile(script.text));
    for (const SourceLine& line : lines.back()) {
      if (line.compiled.empty()) continue;
      const std::vector<std::string> words = WordsAt(line.compiled, StatementStart(line.compiled));
      const std::string second = Word(words, 1);
      if (second.empty() || second == "end" || second == "exit") continue;
      if (words[0] == "function") functions.insert(second);
      if (words[0] == "event") events.insert(second);
    }
  }
  for (size_t s = 0; s < scripts.size(); ++s) {
    BlockChecker blocks(s, findings);
    int last = 0;
    for (const SourceLine& line : lines[s]) {
      last = line.number;
      const std::string_view source = lang::compiler::StripComment(line.text);
      CheckComment(line.text, line, s, findings);
      if (line.compiled.empty()) continue;
      CheckDroppedText(source, line, s, findings);
      CheckArithmetic(source, line, s, findings);
      CheckIndexes(source, line, s, findings);
      CheckKeywordReferences(source, line, s, findings);
      const auto commands = Commands(line.compiled);
      blocks.Statement(commands[0], line.number);
      std::set<std::string> named;  // each name once per line
      for (size_t c = 0; c < commands.size(); ++c) {
        const std::vector<std::string>& words = commands[c];
        if (words.empty() || words[0].empty() || HasSegment(words[0])) continue;
        if (c == 0 && (words[0] == "event" || words[0] == "function")) continue;
        if (words[0] == "doevent") {
          const std::string name = Word(words, 1);
          if (!name.empty() && !HasSegment(name) && !events.count(name) && named.insert("event " + name).second)
            findings.push_back({s, line.number, "doevent." + name + " raises an event that no script declares (event." + name + ")"});
          continue;
        }
        if (IsKeyword(words[0])) continue;
        const std::string name = CommandName(words);
        if (!HasSegment(name) && !functions.count(name) && named.insert(name).second)
          findings.push_back({s, line.number, "calls " + name + ", which is neither a command nor a declared function"});
      }
    }
    blocks.Finish(last);
  }
  std::stable_sort(findings.begin(), findings.end(), [](const CheckFinding& a, const CheckFinding& b) {
    return a.script != b.script ? a.script < b.script : a.line < b.line;
  });
  return findings;
}

int CheckPath(const fs::path& path, FILE* out) {
  std::vector<CheckedScript> scripts;
  std::error_code code;
  if (fs::is_directory(path, code)) {
    for (const char* name : kFolderScripts) {
      const fs::path file = path / name;
      if (!fs::is_regular_file(file, code)) continue;
      CheckedScript script{file.string(), {}};
      if (!ReadFile(file, script.text)) {
        std::fprintf(stderr, "qeltool check: cannot read %s\n", file.string().c_str());
        return -1;
      }
      scripts.push_back(std::move(script));
    }
    if (scripts.empty()) {
      std::fprintf(stderr, "qeltool check: %s holds no identity.lum, _identity.lum or _identity2.lum\n",
                   path.string().c_str());
      return -1;
    }
  } else {
    CheckedScript script{path.string(), {}};
    if (!ReadFile(path, script.text)) {
      std::fprintf(stderr, "qeltool check: cannot read %s\n", path.string().c_str());
      return -1;
    }
    scripts.push_back(std::move(script));
  }
  const std::vector<CheckFinding> findings = CheckScripts(scripts);
  for (const CheckFinding& f : findings)
    std::fprintf(out, "%s:%d: warning: %s\n", scripts[f.script].name.c_str(), f.line, f.message.c_str());
  return static_cast<int>(findings.size());
}

}  // namespace qeltool
