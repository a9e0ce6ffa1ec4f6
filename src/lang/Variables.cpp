// The reference rules: name, name[expr], name[] and _name (the table's writes are
// in VariableTable.cpp).
#include "lang/Variables.h"

#include "lang/Engine.h"
#include "lang/Evaluator.h"
#include "lang/Interpreter.h"

namespace lang {

int VariableTable::Find(std::string_view name) const {
  auto it = byName_.find(name);
  return it == byName_.end() ? -1 : it->second;
}

namespace {

constexpr int kReadIndexError = -100;
constexpr std::string_view kArraySeparator = "^^";

// A reference split into its name part and its index part; `cache` (when given)
// belongs to a name that is never dynamic.
struct Reference {
  std::string_view name;
  bool hasIndex = false;
  bool wholeArray = false;
  std::string_view indexText;
  CachedVariable* cache = nullptr;
};

Reference IndexedReference(std::string_view name, CachedVariable& cache, std::string_view indexText) {
  Reference r;
  r.name = name;
  r.hasIndex = true;
  r.wholeArray = indexText.empty();
  r.indexText = indexText;
  r.cache = &cache;
  return r;
}

// The "[" that starts an index must come after the first character.
Reference ParseReference(std::string_view ref, bool requireClosingBracket) {
  Reference r;
  r.name = ref;
  size_t open = ref.size() > 1 ? ref.find('[', 1) : std::string_view::npos;
  if (open == std::string_view::npos) return r;
  if (requireClosingBracket && ref.back() != ']') return r;
  r.name = ref.substr(0, open);
  r.hasIndex = true;
  // The index is the text between "[" and the final character, taken to be "]".
  r.indexText = open + 1 < ref.size() ? ref.substr(open + 1, ref.size() - open - 2) : std::string_view();
  r.wholeArray = ref.substr(open) == "[]";
  return r;
}

// Resolves a dynamic name (_name: the value of variable name) into `storage`.
// Returns false after reporting when the naming variable does not exist.
bool ResolveDynamicName(Engine& engine, std::string_view& name, std::string& storage) {
  if (name.empty() || name[0] != '_') return true;
  Result value = ReadVariable(engine, name.substr(1));
  if (!value) {
    ReportScriptError(engine, kBadDynamicNameMessage);
    return false;
  }
  storage = std::move(*value);
  name = storage;
  return true;
}

void JoinElements(const Variable& v, std::string& out) {
  for (size_t i = 0; i < v.elements.size(); ++i) {
    if (i) out.append(kArraySeparator);
    out.append(v.elements[i]);
  }
}

// The pieces of a whole-array value ("^^" between elements; an empty value has none).
size_t CountPieces(std::string_view value) {
  if (value.empty()) return 0;
  size_t count = 1;
  for (size_t at = value.find(kArraySeparator); at != std::string_view::npos;
       at = value.find(kArraySeparator, at + kArraySeparator.size()))
    ++count;
  return count;
}

[[gnu::noinline]] Stored WriteWholeArray(VariableTable& table, int v, std::string_view value) {
  const size_t count = CountPieces(value);
  if (count > static_cast<size_t>(kMaxElementIndex) + 1) return Stored::kIndexTooLarge;
  // The new elements are made beside the old ones, which stay as they are when the
  // budget refuses them.
  const size_t held = VariableTable::VariableBytes(table.at(v));
  const size_t least = count * sizeof(std::string);
  if (least > held && !table.budget().Fits(least - held)) {
    table.budget().Refuse();
    return Stored::kNoMemory;
  }
  std::vector<std::string> elements;
  elements.reserve(count);
  for (size_t start = 0; elements.size() < count;) {
    size_t sep = value.find(kArraySeparator, start);
    elements.emplace_back(value.substr(start, sep == std::string_view::npos ? sep : sep - start));
    start = sep + kArraySeparator.size();
  }
  return table.Assign(v, std::move(elements));
}

int WriteReference(Engine& engine, Reference r, std::string_view value) {
  int index = 0;
  if (r.hasIndex && !r.wholeArray) {
    index = EvaluateArithmetic(r.indexText, -1);
    if (index < 0) {
      ReportScriptError(engine, kBadIndexMessage);
      return -1;
    }
    if (index > kMaxElementIndex) {
      ReportScriptError(engine, kIndexTooLargeMessage);
      return -1;
    }
  }
  std::string dynamicName;
  if (!ResolveDynamicName(engine, r.name, dynamicName)) return -1;

  VariableTable& table = engine.variables;
  int v = r.cache ? table.TryFindOrCreate(r.name, *r.cache) : table.TryFindOrCreate(r.name);
  if (v < 0) {
    ReportMemoryFull(engine);
    return -1;
  }
  Stored stored = r.wholeArray ? WriteWholeArray(table, v, value) : table.SetElement(v, index, value);
  return CheckStored(engine, stored) ? v : -1;
}

bool AppendReference(Engine& engine, Reference r, std::string& out) {
  int index = 0;
  if (r.hasIndex && !r.wholeArray) {
    index = EvaluateArithmetic(r.indexText, kReadIndexError);
    if (index == kReadIndexError) {
      ReportScriptError(engine, kBadIndexMessage);
      return false;
    }
  }
  std::string dynamicName;
  if (!r.name.empty() && r.name[0] == '_') {
    Result value = ReadVariable(engine, r.name.substr(1));
    if (!value) {
      ReportScriptError(engine, kBadDynamicNameMessage);
      return false;
    }
    dynamicName = std::move(*value);
    r.name = dynamicName;
  }
  int v = r.cache ? engine.variables.Find(r.name, *r.cache) : engine.variables.Find(r.name);
  if (v < 0) return false;
  const Variable& var = engine.variables.at(v);
  if (r.wholeArray) {
    JoinElements(var, out);
    return true;
  }
  if (index < 0) return false;
  if (index <= var.highest()) out.append(var.elements[static_cast<size_t>(index)]);
  return true;
}

}  // namespace

int WriteVariable(Engine& engine, std::string_view reference, std::string_view value) {
  return WriteReference(engine, ParseReference(reference, false), value);
}

int WriteIndexed(Engine& engine, std::string_view name, CachedVariable& cache, std::string_view indexText,
                 std::string_view value) {
  return WriteReference(engine, IndexedReference(name, cache, indexText), value);
}

bool AppendVariable(Engine& engine, std::string_view reference, std::string& out) {
  return AppendReference(engine, ParseReference(reference, true), out);
}

bool AppendIndexed(Engine& engine, std::string_view name, CachedVariable& cache, std::string_view indexText,
                   std::string& out) {
  return AppendReference(engine, IndexedReference(name, cache, indexText), out);
}

Result ReadVariable(Engine& engine, std::string_view reference) {
  std::string out;
  if (!AppendVariable(engine, reference, out)) return std::nullopt;
  return out;
}

}  // namespace lang
