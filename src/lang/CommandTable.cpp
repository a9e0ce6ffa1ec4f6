// Keyword registration and sub-command dispatch with the user-function fallback.
#include "lang/CommandTable.h"

#include "lang/Engine.h"
#include "lang/Interpreter.h"

namespace lang {

void CommandTable::Add(std::string_view keyword, CommandHandler handler) {
  handlers_[std::string(keyword)] = handler;
  ++generation_;
}

CommandHandler CommandTable::Find(std::string_view keyword) const {
  auto it = handlers_.find(keyword);
  return it == handlers_.end() ? nullptr : it->second;
}

Result DispatchSubCommand(Engine& engine, std::span<const SubCommand> table, int wordIndex) {
  const std::string_view word = engine.record.word(wordIndex);
  // Most rows differ in length or first letter: those are passed over without a comparison.
  const char first = word.empty() ? '\0' : word[0];
  for (const SubCommand& row : table) {
    if (row.word.size() != word.size() || (!word.empty() && row.word[0] != first)) continue;
    if (row.word == word) return row.handler(engine);
  }
  return UserFunctionFallback(engine);
}

}  // namespace lang
