// The variable table: every variable is a global array of texts, element 0 its
// plain value. Invariant: variables_ is in creation order (its position is the
// variable index scripts see) and byName_ maps every name to that position; the
// memory budget holds what every variable takes (VariableBytes), settled by the
// table's own writes. Code that writes an element text directly keeps the text
// within its capacity (SetIntegerText of a counter) or goes through the table.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "lang/MemoryBudget.h"
#include "lang/Result.h"
#include "lang/StringMap.h"

namespace lang {

// The largest element index. Indexes are worked out in single precision, which
// holds every integer up to 2^24 exactly, so every index up to this one can be named.
inline constexpr int kMaxElementIndex = 16777215;

// What became of a write.
enum class Stored : uint8_t {
  kStored,
  kInvalid,        // no such variable, or a negative index: nothing happened
  kIndexTooLarge,  // an element beyond kMaxElementIndex: nothing happened
  kNoMemory,       // the memory budget refused the growth: nothing happened
};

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
  explicit VariableTable(MemoryBudget& budget) : budget_(budget) {}
  VariableTable(const VariableTable&) = delete;
  VariableTable& operator=(const VariableTable&) = delete;
  ~VariableTable() { Clear(); }

  int Find(std::string_view name) const;  // index or -1
  // Always gives a variable; a new one past the budget is made all the same (a few
  // bytes) and the refusal is remembered for the running statement to report.
  int FindOrCreate(std::string_view name);
  // -1 when a new variable does not fit the budget (the refusal is remembered).
  int TryFindOrCreate(std::string_view name);
  // Stores a copy of the text, growing the array with empty elements.
  Stored SetElement(int variable, int element, std::string_view text) {
    // Rewriting an element within its capacity counts nothing.
    if (valid(variable) && element >= 0) {
      std::vector<std::string>& elements = at(variable).elements;
      const size_t position = static_cast<size_t>(element);
      if (position < elements.size() && text.size() <= elements[position].capacity()) [[likely]] {
        SetText(elements[position], text);
        return Stored::kStored;
      }
    }
    return SetElementCounted(variable, element, text);
  }
  // Moves a value into an existing element.
  Stored Store(int variable, size_t element, std::string&& value) {
    std::string& slot = at(variable).elements[element];
    // Short texts on both sides: no heap bytes change hands.
    if (HeapBytes(slot) == 0 && HeapBytes(value) == 0) [[likely]] {
      slot = std::move(value);
      return Stored::kStored;
    }
    return StoreCounted(slot, std::move(value));
  }
  // Inserts a text at an index within the array (later elements move up) or, past
  // its end, stores it there with empty fill.
  Stored Insert(int variable, int element, std::string_view text);
  // Replaces every element (an empty list leaves one empty element).
  Stored Assign(int variable, std::vector<std::string>&& elements);
  // Keeps the first `count` elements (at least one; a single kept element is emptied
  // when count is 0).
  void Truncate(int variable, size_t count);
  // Removes an element within the array (the only one is emptied instead).
  void Erase(int variable, size_t element);
  void Remove(int variable);
  void Clear();

  // The budget bytes a variable holds.
  static size_t VariableBytes(const Variable& variable);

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

  int TryFindOrCreate(std::string_view name, CachedVariable& cache) {
    if (cache.generation == generation_) return cache.index;
    int v = TryFindOrCreate(name);
    if (v >= 0) cache = {v, generation_};
    return v;
  }

  int count() const { return static_cast<int>(variables_.size()); }
  Variable& at(int index) { return variables_[static_cast<size_t>(index)]; }
  const Variable& at(int index) const { return variables_[static_cast<size_t>(index)]; }
  bool valid(int index) const { return index >= 0 && index < count(); }
  MemoryBudget& budget() { return budget_; }

 private:
  // Indexes move: every cached index is stale.
  void Forget() { ++generation_; }
  int Create(std::string_view name);
  Stored StoreCounted(std::string& slot, std::string&& value);
  Stored SetElementCounted(int variable, int element, std::string_view text);
  // Whether `more` bytes fit (the refusal is remembered when not).
  bool Admits(size_t more) {
    if (budget_.Fits(more)) return true;
    budget_.Refuse();
    return false;
  }

  MemoryBudget& budget_;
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
inline constexpr char kIndexTooLargeMessage[] =
    "Invalid variable index: element indexes go up to 16777215.";

// Reports a write the table refused (an index too large, the memory budget) and
// returns whether the value was stored.
bool ReportNotStored(Engine& engine, Stored stored);
inline bool CheckStored(Engine& engine, Stored stored) {
  return stored == Stored::kStored || ReportNotStored(engine, stored);
}

}  // namespace lang
