// The line table of a loaded script and the indexes built over it.
// Invariant: label.size() == code.size() == line count; the event and function
// indexes hold declaration lines in file order, and the hash maps beside them give
// every line of a name in that same order.
#pragma once
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "lang/LinePlan.h"
#include "lang/StringMap.h"

namespace lang {

struct IndexEntry {
  std::string name;
  int line;
};

struct ScriptLine {
  std::string label;  // assignment target, or empty
  std::string code;   // the compiled statement
  bool hasSegments;   // code holds a segment opener (cached at load)
};

class Script {
 public:
  static constexpr size_t kMaxEvents = 5000;
  static constexpr size_t kMaxFunctions = 6000;

  // Builds the table from the plain (already un-complemented) text. Returns false
  // with a message when the script declares more events or functions than the
  // indexes hold; the table is then empty.
  bool Load(std::string_view text, std::string* error = nullptr);
  void Clear();

  int lineCount() const { return static_cast<int>(lines_.size()); }
  const ScriptLine& line(int n) const { return lines_[static_cast<size_t>(n)]; }
  const std::vector<IndexEntry>& events() const { return events_; }
  const std::vector<IndexEntry>& functions() const { return functions_; }
  const std::string& declaredEvents() const { return declaredEvents_; }

  // Every handler line of an exact event name, in file order (empty when none).
  const std::vector<int>& EventLines(std::string_view name) const;
  // The first declaration line of an exact function name, or -1.
  int FunctionLine(std::string_view name) const;

  // The evaluation plan of line n, built on first use.
  LinePlan& Plan(int n) const {
    LinePlan& plan = plans_[static_cast<size_t>(n)];
    if (!plan.built) BuildLinePlan(plan, lines_[static_cast<size_t>(n)].code, lines_[static_cast<size_t>(n)].label);
    return plan;
  }

 private:
  void IndexLine(std::string_view line, int number);

  std::vector<ScriptLine> lines_;
  mutable std::vector<LinePlan> plans_;
  std::vector<IndexEntry> events_;
  std::vector<IndexEntry> functions_;
  std::string declaredEvents_;
  StringMap<std::vector<int>> eventLines_;
  StringMap<int> functionLines_;
};

// Reads a compiled script file (every byte complemented). Returns false when the
// file cannot be read or the script cannot be indexed.
bool LoadScriptFile(Script& script, const std::string& path, std::string* error = nullptr);

// The byte complement used by script files and the disk command's encode option.
void ComplementBytes(std::string& text);

}  // namespace lang
