// Loading a compiled script: complemented bytes, one statement per line, blank
// lines not stored; events and functions indexed by their declaration lines.
#include "lang/Script.h"

#include <fstream>
#include <iterator>

#include "lang/Bytes.h"

namespace lang {

namespace {

// Shared empty list returned by EventLines for names with no handler, so it can return a reference
// without allocating.
const std::vector<int> kNoLines;

bool IsLineBreak(char c) { return c == '\r' || c == '\n'; }
// Bytes skipped before a line: space, backspace, CR and LF (a tab stays).
bool IsSkipped(char c) { return c == ' ' || c == '\b' || IsLineBreak(c); }

}  // namespace

// Bitwise NOT of every byte; applying it twice restores the text, so the same call both encodes
// and decodes.
void ComplementBytes(std::string& text) {
  for (char& c : text) c = static_cast<char>(~static_cast<unsigned char>(c));
}

void Script::Clear() {
  lines_.clear();
  plans_.clear();
  events_.clear();
  functions_.clear();
  declaredEvents_.clear();
  eventLines_.clear();
  functionLines_.clear();
}

bool Script::Load(std::string_view text, std::string* error) {
  // Clearing first means a reloaded script never keeps lines or index entries from the previous
  // one.
  Clear();
  size_t pos = 0;
  while (pos < text.size()) {
    while (pos < text.size() && IsSkipped(text[pos])) ++pos;
    size_t end = pos;
    while (end < text.size() && !IsLineBreak(text[end])) ++end;
    std::string_view line = text.substr(pos, end - pos);
    pos = end;
    if (line.empty()) continue;

    // lineCount() is read before the push_back below, so the number given is the index this line
    // is about to take.
    IndexLine(line, lineCount());
    ScriptLine stored;
    size_t eq = line.find('=');
    // "&x=abc" stores label "x" and code "abc"; a line starting with '&' but holding no '=' keeps
    // the whole line, '&' included, as code.
    if (line[0] == '&' && eq != std::string_view::npos) {
      stored.label.assign(line.substr(1, eq - 1));
      stored.code.assign(line.substr(eq + 1));
    } else {
      stored.code.assign(line);
    }
    stored.hasSegments = stored.code.find(bytes::kSegOpen) != std::string::npos;
    lines_.push_back(std::move(stored));
  }
  // The limits are checked only after every line is indexed, and a failure clears the table so no
  // partial script remains.
  if (events_.size() > kMaxEvents || functions_.size() > kMaxFunctions) {
    if (error)
      *error = "The script declares " + std::to_string(events_.size()) + " events and " +
               std::to_string(functions_.size()) + " functions; at most " +
               std::to_string(kMaxEvents) + " and " + std::to_string(kMaxFunctions) + " are allowed.";
    Clear();
    return false;
  }
  // One plan slot per line; Plan(n) fills each slot on first use.
  plans_.resize(lines_.size());
  return true;
}

void Script::IndexLine(std::string_view line, int number) {
  if (!line.empty() && line[0] == '&') {
    size_t eq = line.find('=');
    line = eq == std::string_view::npos ? std::string_view() : line.substr(eq + 1);
  }
  // Words end at 0x8E (another follows) or at "=", 0x8F or the end (no more).
  std::string_view words[2];
  int count = 0;
  size_t start = 0;
  // At most two words are taken; a line with a single word yields count 1 and is not indexed.
  for (size_t i = 0; count < 2; ++i) {
    bool atEnd = i >= line.size();
    char c = atEnd ? '\0' : line[i];
    if (atEnd || c == bytes::kWordSep || c == '=' || c == bytes::kParamOpen) {
      words[count++] = line.substr(start, i - start);
      if (atEnd || c != bytes::kWordSep) break;
      start = i + 1;
    }
  }
  if (count < 2) return;
  if (words[1] == "end" || words[1] == "exit") return;
  if (words[0] == "event") {
    // Every event declaration is appended with "--", duplicates included.
    declaredEvents_.append(words[1]).append("--");
    events_.push_back({std::string(words[1]), number});
    eventLines_[std::string(words[1])].push_back(number);
  } else if (words[0] == "function") {
    functions_.push_back({std::string(words[1]), number});
    // try_emplace keeps the first line of a repeated function name, whereas eventLines_ collects
    // every line of an event.
    functionLines_.try_emplace(std::string(words[1]), number);
  }
}

const std::vector<int>& Script::EventLines(std::string_view name) const {
  auto it = eventLines_.find(name);
  return it == eventLines_.end() ? kNoLines : it->second;
}

int Script::FunctionLine(std::string_view name) const {
  auto it = functionLines_.find(name);
  return it == functionLines_.end() ? -1 : it->second;
}

bool LoadScriptFile(Script& script, const std::string& path, std::string* error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    if (error) *error = "Cannot open the script " + path + ".";
    return false;
  }
  // The whole file is read as raw bytes, then un-complemented before Load parses it.
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ComplementBytes(text);
  return script.Load(text, error);
}

}  // namespace lang
