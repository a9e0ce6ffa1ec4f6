// Keyword registration and sub-command dispatch with the user-function fallback.
#include "lang/CommandTable.h"

#include "lang/Engine.h"
#include "lang/Interpreter.h"

namespace lang {

// Most rows differ in length or first letter: those are passed over without a comparison.
const SubCommand* FindRow(std::span<const SubCommand> rows, std::string_view word) {
  // An empty word gets '\0' here but skips the first-letter test, so it matches only an empty row
  // word.
  const char first = word.empty() ? '\0' : word[0];
  for (const SubCommand& row : rows) {
    if (row.word.size() != word.size() || (!word.empty() && row.word[0] != first)) continue;
    if (row.word == word) return &row;
  }
  return nullptr;
}

void CommandTable::Add(std::string_view keyword, CommandHandler handler, std::span<const SubCommand> rows,
                       int wordIndex) {
  // operator[] reuses an existing entry, so a re-registration replaces handler, rows and word
  // index but keeps extensions added earlier.
  Entry& entry = handlers_[std::string(keyword)];
  entry.handler = handler;
  entry.rows = rows;
  entry.wordIndex = wordIndex;
  ++generation_;
}

void CommandTable::Extend(std::string_view keyword, std::span<const SubCommand> rows) {
  Entry& entry = handlers_[std::string(keyword)];
  // Only earlier extensions are checked for duplicates; a row repeating one of the command's own
  // rows is kept but never reached, as own rows are searched first.
  for (const SubCommand& row : rows)
    if (!FindRow(entry.extensions, row.word)) entry.extensions.push_back(row);
  ++generation_;
}

std::span<const SubCommand> CommandTable::Extensions(std::string_view keyword) const {
  auto it = handlers_.find(keyword);
  return it == handlers_.end() ? std::span<const SubCommand>() : std::span<const SubCommand>(it->second.extensions);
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
  // Without rows, or with a word index past the statement's words, the keyword's own handler is
  // used: wordIndex 3 on a two-word statement gives the keyword handler.
  if (entry.rows.empty() || entry.wordIndex < 1 || static_cast<size_t>(entry.wordIndex) > words.size())
    return entry.handler;
  std::string_view word = words[static_cast<size_t>(entry.wordIndex - 1)];
  const SubCommand* row = FindRow(entry.rows, word);
  if (!row) row = FindRow(entry.extensions, word);
  return row ? row->handler : entry.handler;
}

Result DispatchSubCommand(Engine& engine, std::span<const SubCommand> table, int wordIndex) {
  std::string_view word = engine.record.word(wordIndex);
  if (const SubCommand* row = FindRow(table, word)) return row->handler(engine);
  // Extensions are looked up under word 1, the keyword, whatever wordIndex is.
  if (const SubCommand* row = FindRow(engine.commands.Extensions(engine.record.word(1)), word))
    return row->handler(engine);
  return UserFunctionFallback(engine);
}

}  // namespace lang
