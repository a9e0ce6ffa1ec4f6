// The variable table and the reference rules: name, name[expr], name[] and _name.
#include "lang/Variables.h"

#include "lang/Engine.h"
#include "lang/Evaluator.h"
#include "lang/Interpreter.h"

namespace lang {

int VariableTable::Find(std::string_view name) const {
  auto it = byName_.find(name);
  return it == byName_.end() ? -1 : it->second;
}

int VariableTable::FindOrCreate(std::string_view name) {
  int found = Find(name);
  if (found >= 0) return found;
  int index = count();
  variables_.push_back(Variable{std::string(name)});
  byName_.emplace(std::string(name), index);
  return index;
}

void VariableTable::SetElement(int variable, int element, std::string_view text) {
  if (!valid(variable) || element < 0) return;
  std::vector<std::string>& elements = at(variable).elements;
  const size_t position = static_cast<size_t>(element);
  if (position < elements.size()) {
    SetText(elements[position], text);
    return;
  }
  // A new last element (arrays mostly grow one at a time) is made from the text.
  if (position > elements.size()) elements.resize(position);
  elements.emplace_back(text);
}

void VariableTable::Remove(int variable) {
  if (!valid(variable)) return;
  Forget();
  byName_.erase(at(variable).name);
  variables_.erase(variables_.begin() + variable);
  for (auto& entry : byName_)
    if (entry.second > variable) --entry.second;
}

void VariableTable::Clear() {
  Forget();
  variables_.clear();
  byName_.clear();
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

int WriteReference(Engine& engine, Reference r, std::string_view value) {
  int index = 0;
  if (r.hasIndex && !r.wholeArray) {
    index = EvaluateArithmetic(r.indexText, -1);
    if (index < 0) {
      ReportScriptError(engine, kBadIndexMessage);
      return -1;
    }
  }
  std::string dynamicName;
  if (!ResolveDynamicName(engine, r.name, dynamicName)) return -1;

  VariableTable& table = engine.variables;
  int v = r.cache ? table.FindOrCreate(r.name, *r.cache) : table.FindOrCreate(r.name);
  std::vector<std::string>& elements = table.at(v).elements;
  if (r.wholeArray) {
    size_t count = 0;
    size_t start = 0;
    while (!value.empty()) {
      size_t sep = value.find(kArraySeparator, start);
      std::string_view piece = value.substr(start, sep == std::string_view::npos ? sep : sep - start);
      if (count < elements.size()) elements[count].assign(piece);
      else elements.emplace_back(piece);
      ++count;
      if (sep == std::string_view::npos) break;
      start = sep + kArraySeparator.size();
    }
    // An empty value leaves no element; the table keeps one empty element so
    // that every variable still has a plain value.
    elements.resize(count == 0 ? 1 : count);
    if (count == 0) elements[0].clear();
  } else {
    table.SetElement(v, index, value);
  }
  return v;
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
