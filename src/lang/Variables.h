// The variable table: every variable is a global array of texts, element 0 its
// plain value. Invariant: variables_ is in creation order (its position is the
// variable index scripts see) and byName_ maps every name to that position.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "lang/Result.h"
#include "lang/StringMap.h"

namespace lang {

// The index of a variable found once for a fixed name; it holds as long as the
// table's generation does (only removing variables moves indexes).
struct CachedVariable {
  int index = -1;
  uint64_t generation = 0;
};

struct Variable {
  std::string name;
  std::vector<std::string> elements{std::string()};  // never empty
  int highest() const { return static_cast<int>(elements.size()) - 1; }
};

class VariableTable {
 public:
  int Find(std::string_view name) const;  // index or -1
  int FindOrCreate(std::string_view name);
  void SetElement(int variable, int element, std::string_view text);
  void Remove(int variable);
  void Clear();

  // Find and FindOrCreate through a cache kept by the caller for one name.
  int Find(std::string_view name, CachedVariable& cache) const {
    if (cache.generation == generation_) return cache.index;
    int v = Find(name);
    if (v >= 0) cache = {v, generation_};
    return v;
  }
  int FindOrCreate(std::string_view name, CachedVariable& cache) {
    if (cache.generation == generation_) return cache.index;
    int v = FindOrCreate(name);
    cache = {v, generation_};
    return v;
  }

  int count() const { return static_cast<int>(variables_.size()); }
  Variable& at(int index) { return variables_[static_cast<size_t>(index)]; }
  const Variable& at(int index) const { return variables_[static_cast<size_t>(index)]; }
  bool valid(int index) const { return index >= 0 && index < count(); }

 private:
  // Indexes move: every cached index is stale.
  void Forget() { ++generation_; }

  std::vector<Variable> variables_;
  StringMap<int> byName_;
  uint64_t generation_ = 1;
};

class Engine;

// Variable references: name, name[expr], name[] and _name (dynamic name).
// Writes follow the reference rules and report misuse through the engine;
// the result is the variable index or -1.
int WriteVariable(Engine& engine, std::string_view reference, std::string_view value);
// Reads a reference; nothing for an unknown variable or a bad index.
Result ReadVariable(Engine& engine, std::string_view reference);
// Appends the value of a reference to out; returns false when it yields nothing.
bool AppendVariable(Engine& engine, std::string_view reference, std::string& out);
// The same for name[indexText] with a name that is not dynamic, found through cache
// (an empty index text is the whole array).
int WriteIndexed(Engine& engine, std::string_view name, CachedVariable& cache, std::string_view indexText,
                 std::string_view value);
bool AppendIndexed(Engine& engine, std::string_view name, CachedVariable& cache, std::string_view indexText,
                   std::string& out);

inline constexpr char kBadIndexMessage[] =
    "Invalid variable index, index out of bound or unknown variable command.";
inline constexpr char kBadDynamicNameMessage[] =
    "Invalid dynamic name. Dynamic naming variable does not exists.";

}  // namespace lang
