// Keyword registration and sub-command dispatch with the user-function fallback.
#include "lang/CommandTable.h"

#include "lang/Engine.h"
#include "lang/Interpreter.h"

namespace lang {

// Most rows differ in length or first letter: those are passed over without a comparison.
const SubCommand* FindRow(std::span<const SubCommand> rows, std::string_view word) {
  const char first = word.empty() ? '\0' : word[0];
  for (const SubCommand& row : rows) {
    if (row.word.size() != word.size() || (!word.empty() && row.word[0] != first)) continue;
    if (row.word == word) return &row;
  }
  return nullptr;
}

void CommandTable::Add(std::string_view keyword, CommandHandler handler, std::span<const SubCommand> rows,
                       int wordIndex) {
  handlers_[std::string(keyword)] = Entry{handler, rows, wordIndex};
  ++generation_;
}

CommandHandler CommandTable::Find(std::string_view keyword) const {
  auto it = handlers_.find(keyword);
  return it == handlers_.end() ? nullptr : it->second.handler;
}

CommandHandler CommandTable::Resolve(std::span<const CommandWord> words) const {
  if (words.empty()) return nullptr;
  auto it = handlers_.find(words[0].view());
  if (it == handlers_.end()) return nullptr;
  const Entry& entry = it->second;
  if (entry.rows.empty() || entry.wordIndex < 1 || static_cast<size_t>(entry.wordIndex) > words.size())
    return entry.handler;
  const SubCommand* row = FindRow(entry.rows, words[static_cast<size_t>(entry.wordIndex - 1)]);
  return row ? row->handler : entry.handler;
}

Result DispatchSubCommand(Engine& engine, std::span<const SubCommand> table, int wordIndex) {
  if (const SubCommand* row = FindRow(table, engine.record.word(wordIndex))) return row->handler(engine);
  return UserFunctionFallback(engine);
}

}  // namespace lang
