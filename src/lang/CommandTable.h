// The keyword table: each subsystem registers its keywords with a handler; the
// dispatcher looks word 1 up here, and a word nobody registered is a call of a
// user function. Sub-command tables map word N of a command to its handler with
// the same uniform fallback. A library may extend another command's sub-commands
// for one engine (Extend): the extension rows are tried after the command's own
// rows and before the fallback.
#pragma once
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "lang/CommandWord.h"
#include "lang/Result.h"
#include "lang/StringMap.h"

namespace lang {

class Engine;
using CommandHandler = Result (*)(Engine&);

// One row of a command's sub-command table.
struct SubCommand {
  std::string_view word;
  CommandHandler handler;
};

class CommandTable {
 public:
  // Registers a keyword; a second registration of the same word replaces the first.
  // With rows: the handler does nothing but DispatchSubCommand(engine, rows,
  // wordIndex), so a statement whose words are known before it runs may go
  // straight to the row's handler (see Resolve).
  void Add(std::string_view keyword, CommandHandler handler, std::span<const SubCommand> rows = {},
           int wordIndex = 0);
  CommandHandler Find(std::string_view keyword) const;
  // Adds sub-command rows to the command `keyword` of this engine (registered or
  // not yet). A row whose word the command's extensions already hold is ignored,
  // so the first library to add a word keeps it.
  void Extend(std::string_view keyword, std::span<const SubCommand> rows);
  // The rows other libraries added to `keyword`, in the order they were added.
  std::span<const SubCommand> Extensions(std::string_view keyword) const;
  // The handler a statement with these words ends up in: the matching row's
  // handler for a keyword registered with rows, else the keyword's own (or none).
  CommandHandler Resolve(std::span<const CommandWord> words) const;
  // Changes whenever a keyword is added, so cached look-ups know when to look again.
  uint64_t generation() const { return generation_; }

 private:
  struct Entry {
    CommandHandler handler = nullptr;
    std::span<const SubCommand> rows;
    int wordIndex = 0;
    std::vector<SubCommand> extensions;
  };
  StringMap<Entry> handlers_;
  uint64_t generation_ = 0;
};

// The row whose word equals `word`, or nullptr.
const SubCommand* FindRow(std::span<const SubCommand> rows, std::string_view word);

// Runs the row whose word equals command word `wordIndex` (1-based), looking in
// the rows other libraries added to the keyword (word 1) after `table`; a word no
// row knows goes to the user-function fallback (words 1 to 4 joined by ":").
Result DispatchSubCommand(Engine& engine, std::span<const SubCommand> table, int wordIndex);

}  // namespace lang
