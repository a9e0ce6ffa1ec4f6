// The one place that knows every subsystem: each adds its keywords here through
// its own registration function, so no subsystem edits another's files.
#include "Commands.h"

namespace raz {

void RegisterAllCommands(lang::Engine& engine) {
  lang::RegisterLanguageCommands(engine.commands);
}

}  // namespace raz
