// The variable table and its share of the memory budget: every write that can
// change what the table holds settles the change with the budget.
#include "lang/Variables.h"

#include "lang/Engine.h"
#include "lang/Interpreter.h"

namespace lang {

namespace {

// A variable's own share: the table entry, its name and its hash index entry.
constexpr size_t kVariableOverhead = sizeof(Variable) + 64;

// Counts the slot array by capacity rather than size, because reserved but unused slots still take
// memory, and then adds each text's heap bytes.
size_t ElementBytes(const std::vector<std::string>& elements) {
  size_t bytes = elements.capacity() * sizeof(std::string);
  for (const std::string& e : elements) bytes += HeapBytes(e);
  return bytes;
}

}  // namespace

// Create charges exactly this amount, and Remove and Clear give it back, so a variable's share
// returns to the budget in full.
size_t VariableTable::VariableBytes(const Variable& variable) {
  return kVariableOverhead + HeapBytes(variable.name) + ElementBytes(variable.elements);
}

// The name is indexed only after the entry exists; if that throws, the entry is popped so that
// variables_ and byName_ stay in step. The budget is charged only once both steps succeed, and
// without a fit check.
int VariableTable::Create(std::string_view name) {
  int index = count();
  variables_.push_back(Variable{std::string(name)});
  try {
    byName_.emplace(std::string(name), index);
  } catch (...) {
    variables_.pop_back();
    throw;
  }
  budget_.Change(0, VariableBytes(variables_.back()));
  return index;
}

int VariableTable::FindOrCreate(std::string_view name) {
  int found = Find(name);
  if (found >= 0) return found;
  int index = Create(name);
  // The variable is kept even when the budget is now over; only the refusal is recorded.
  if (budget_.Over()) budget_.Refuse();
  return index;
}

int VariableTable::TryFindOrCreate(std::string_view name) {
  int found = Find(name);
  if (found >= 0) return found;
  // Checks an estimate before creating: the overhead, one element's string object, and the name's
  // bytes plus one.
  if (!Admits(kVariableOverhead + sizeof(std::string) + name.size() + 1)) return -1;
  return Create(name);
}

Stored VariableTable::SetElementCounted(int variable, int element, std::string_view text) {
  if (!valid(variable) || element < 0) return Stored::kInvalid;
  if (element > kMaxElementIndex) return Stored::kIndexTooLarge;
  std::vector<std::string>& elements = at(variable).elements;
  const size_t position = static_cast<size_t>(element);
  if (position < elements.size()) {
    std::string& slot = elements[position];
    // A text within the slot's capacity reuses its buffer, so the heap bytes do not change and
    // nothing is settled.
    if (text.size() <= slot.capacity()) {
      SetText(slot, text);
      return Stored::kStored;
    }
    const size_t before = HeapBytes(slot);
    // The estimate is the new text plus its terminator, less what the slot holds now. The actual
    // change is settled afterwards.
    if (!Admits(text.size() + 1 - before)) return Stored::kNoMemory;
    SetText(slot, text);
    budget_.Change(before, HeapBytes(slot));
    return Stored::kStored;
  }
  // A new last element (arrays mostly grow one at a time) is made from the text.
  const size_t capacity = elements.capacity();
  // Appending at the end into a spare slot with a short text moves no heap bytes, so the budget is
  // untouched.
  if (position == elements.size() && position < capacity && text.size() <= kInlineTextCapacity) {
    elements.emplace_back(text);  // room for it, and a short text needs no heap
    return Stored::kStored;
  }
  if (position >= capacity) {
    // For example, with capacity 4 and element 9, 6 more slots are counted, plus the text and its
    // terminator.
    const size_t more = (position + 1 - capacity) * sizeof(std::string) + text.size() + 1;
    if (!Admits(more)) return Stored::kNoMemory;
  } else if (!Admits(text.size() + 1)) {
    return Stored::kNoMemory;
  }
  // The gap below the new element is filled with empty texts.
  if (position > elements.size()) elements.resize(position);
  elements.emplace_back(text);
  // The real capacity after growth may exceed the estimate, so the slot array before is settled
  // against the slot array after plus the new text.
  budget_.Change(capacity * sizeof(std::string),
                 elements.capacity() * sizeof(std::string) + HeapBytes(elements.back()));
  return Stored::kStored;
}

Stored VariableTable::StoreCounted(std::string& slot, std::string&& value) {
  const size_t before = HeapBytes(slot);
  const size_t incoming = HeapBytes(value);
  // Only growth needs admission; a shrinking store is never refused.
  if (incoming > before && !Admits(incoming - before)) return Stored::kNoMemory;
  slot = std::move(value);
  // Measured after the move, since the slot now holds whatever buffer the value carried.
  const size_t after = HeapBytes(slot);
  if (after != before) budget_.Change(before, after);
  return Stored::kStored;
}

Stored VariableTable::Insert(int variable, int element, std::string_view text) {
  if (!valid(variable) || element < 0) return Stored::kInvalid;
  std::vector<std::string>& elements = at(variable).elements;
  // At or past the end there is nothing to shift, so this is a plain store with empty fill.
  if (static_cast<size_t>(element) >= elements.size()) return SetElement(variable, element, text);
  // With the array already past kMaxElementIndex, an insert would push its last element beyond the
  // largest index.
  if (elements.size() > static_cast<size_t>(kMaxElementIndex)) return Stored::kIndexTooLarge;
  size_t more = text.size() + 1;
  // A full array reallocates, so the estimate adds its current slot count again.
  if (elements.size() == elements.capacity()) more += elements.capacity() * sizeof(std::string);
  if (!Admits(more)) return Stored::kNoMemory;
  // Moving the later elements up moves their texts' buffers around: count them all.
  const size_t before = ElementBytes(elements);
  elements.insert(elements.begin() + element, std::string(text));
  budget_.Change(before, ElementBytes(elements));
  return Stored::kStored;
}

Stored VariableTable::Assign(int variable, std::vector<std::string>&& elements) {
  if (!valid(variable)) return Stored::kInvalid;
  if (elements.size() > static_cast<size_t>(kMaxElementIndex) + 1) return Stored::kIndexTooLarge;
  // Keeps the invariant that a variable is never empty.
  if (elements.empty()) elements.emplace_back();
  std::vector<std::string>& current = at(variable).elements;
  const size_t before = ElementBytes(current);
  const size_t after = ElementBytes(elements);
  if (after > before && !Admits(after - before)) return Stored::kNoMemory;
  // After the swap, the old elements sit in the argument and are freed with the caller's vector.
  current.swap(elements);
  budget_.Change(before, after);
  return Stored::kStored;
}

void VariableTable::Truncate(int variable, size_t count) {
  if (!valid(variable)) return;
  std::vector<std::string>& elements = at(variable).elements;
  const size_t before = ElementBytes(elements);
  // Count 0 keeps one element; swapping with a fresh string releases its buffer, which clearing
  // alone would keep.
  if (count == 0) {
    elements.resize(1);
    std::string().swap(elements[0]);
  } else if (count < elements.size()) {
    elements.resize(count);
  } else {
    // Nothing is dropped, so there is nothing to settle.
    return;
  }
  budget_.Change(before, ElementBytes(elements));
}

void VariableTable::Erase(int variable, size_t element) {
  if (!valid(variable)) return;
  std::vector<std::string>& elements = at(variable).elements;
  if (element >= elements.size()) return;
  const size_t before = ElementBytes(elements);
  // The only element is emptied rather than erased, keeping at least one element.
  if (elements.size() == 1) {
    std::string().swap(elements[0]);
  } else {
    elements.erase(elements.begin() + static_cast<std::ptrdiff_t>(element));
  }
  budget_.Change(before, ElementBytes(elements));
}

// Later variables move down one index: cached indexes are invalidated and byName_ entries above
// the removed one are decremented. The bytes and the name are taken before the entry is erased.
void VariableTable::Remove(int variable) {
  if (!valid(variable)) return;
  Forget();
  budget_.Give(VariableBytes(at(variable)));
  byName_.erase(at(variable).name);
  variables_.erase(variables_.begin() + variable);
  for (auto& entry : byName_)
    if (entry.second > variable) --entry.second;
}

void VariableTable::Clear() {
  Forget();
  for (const Variable& v : variables_) budget_.Give(VariableBytes(v));
  variables_.clear();
  byName_.clear();
}

bool ReportNotStored(Engine& engine, Stored stored) {
  switch (stored) {
    case Stored::kStored: return true;
    // A write that changed nothing for an invalid target is not reported.
    case Stored::kInvalid: return false;
    case Stored::kIndexTooLarge: ReportScriptError(engine, kIndexTooLargeMessage); return false;
    case Stored::kNoMemory: ReportMemoryFull(engine); return false;
  }
  return false;
}

}  // namespace lang
