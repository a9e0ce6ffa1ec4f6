// The one place that knows every subsystem: each adds its keywords here through
// its own registration function, so no subsystem edits another's files.
#include "Commands.h"

#include "lang/ValueCommands.h"
#include "package/QelCommand.h"
#include "package/DiskCommand.h"

namespace raz {

void RegisterAllCommands(lang::Engine& engine) {
  lang::RegisterLanguageCommands(engine.commands);
  lang::RegisterNumCommand(engine.commands);
  lang::RegisterStrCommand(engine.commands);
  package::RegisterDiskCommand(engine.commands);
  package::RegisterQelCommand(engine.commands);
}

}  // namespace raz
