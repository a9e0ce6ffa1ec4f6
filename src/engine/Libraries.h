// The one table that opens every library of commands into an engine. Each row
// names the keywords a library adds and either the function that opens it (a
// library linked into the engine) or the plugin that holds it (a heavy library
// loaded on the first statement of one of its keywords).
#pragma once
#include <span>
#include <string_view>

#include "lang/CommandTable.h"
#include "lang/Engine.h"

namespace engine {

struct Library {
  std::string_view keywords;           // blank-separated, as scripts write them
  void (*open)(lang::Engine& engine);  // null for a plugin
  std::string_view plugin;             // plugin name (file razivoriz-NAME.so) when open is null
  lang::CommandHandler whenMissing = nullptr;  // a plugin's statements once it failed to load
};

// Every row of this build, in the order the libraries are opened. The build of the
// pure core (no desktop) holds only the libraries that need no desktop.
std::span<const Library> Libraries();

// Opens every library: linked ones now, plugins as first-use rows for their keywords.
void OpenLibraries(lang::Engine& engine);

}  // namespace engine
