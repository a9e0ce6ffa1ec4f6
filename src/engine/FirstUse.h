// Keywords whose library is a plugin, loaded on the keyword's first statement.
// Until then the keyword's handler is a stand-in that loads the plugin, lets it
// register its real handlers (which changes the command table's generation, so
// line plans that cached the stand-in look again) and runs the statement with the
// real handler. A plugin that cannot be loaded gives one script error naming the
// library and the reason; the statement yields nothing and the engine goes on.
#pragma once
#include <string>
#include <string_view>

#include "lang/CommandTable.h"
#include "lang/Engine.h"

namespace engine {

// Makes `keyword` load plugin `plugin` on its first statement. `whenMissing`, when
// given, answers the statements of the keyword once the plugin failed to load
// (after the failure was reported), so they give the result the keyword documents
// for a missing library instead of nothing.
void OpenOnFirstUse(lang::Engine& engine, std::string_view keyword, std::string_view plugin,
                    lang::CommandHandler whenMissing = nullptr);

// The file of plugin `name`: razivoriz-NAME.so in $RAZIVORIZ_PLUGIN_DIR when set,
// else in the folder "plugins" beside the running executable.
std::string PluginFile(std::string_view name);

}  // namespace engine
