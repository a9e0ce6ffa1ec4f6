// The keyword table: each subsystem registers its keywords with a handler; the
// dispatcher looks word 1 up here, and a word nobody registered is a call of a
// user function. Sub-command tables map word N of a command to its handler with
// the same uniform fallback.
#pragma once
#include <span>
#include <string_view>

#include "lang/Result.h"
#include "lang/StringMap.h"

namespace lang {

class Engine;
using CommandHandler = Result (*)(Engine&);

class CommandTable {
 public:
  // Registers a keyword; a second registration of the same word replaces the first.
  void Add(std::string_view keyword, CommandHandler handler);
  CommandHandler Find(std::string_view keyword) const;
  // Changes whenever a keyword is added, so cached look-ups know when to look again.
  uint64_t generation() const { return generation_; }

 private:
  StringMap<CommandHandler> handlers_;
  uint64_t generation_ = 0;
};

// One row of a command's sub-command table.
struct SubCommand {
  std::string_view word;
  CommandHandler handler;
};

// Runs the row whose word equals command word `wordIndex` (1-based); a word no row
// knows goes to the user-function fallback (words 1 to 4 joined by ":").
Result DispatchSubCommand(Engine& engine, std::span<const SubCommand> table, int wordIndex);

}  // namespace lang
