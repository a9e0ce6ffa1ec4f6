// What a plugin library of commands exports. The engine loads a plugin on the first
// statement of one of its keywords; the plugin's open function then registers its
// real handlers into the engine's command table, exactly as a built-in library's
// Open function does. The plugin calls the engine's own functions (command table,
// error reports, variables): the engine executable exports them, and a plugin
// links none of the engine's libraries itself.
//
// A plugin file defines, once:
//   RAZ_PLUGIN(OpenBrowser)
// where OpenBrowser is a void (lang::Engine&) function.
#pragma once
#include <cstdint>

#include "lang/Engine.h"

namespace lang {

// Changes whenever what a plugin sees of the engine changes shape. The size of the
// engine context is folded in, so a plugin built against another layout of it is
// refused even when this number was not raised.
inline constexpr uint32_t kPluginInterface = 1;
inline constexpr uint64_t kPluginVersion = (uint64_t{kPluginInterface} << 32) | sizeof(Engine);

inline constexpr char kPluginVersionSymbol[] = "raz_plugin_version";
inline constexpr char kPluginOpenSymbol[] = "raz_plugin_open";
using PluginOpen = void (*)(Engine&);

}  // namespace lang

#define RAZ_PLUGIN(openFunction)                                          \
  extern "C" {                                                            \
  __attribute__((visibility("default"))) extern const uint64_t raz_plugin_version; \
  const uint64_t raz_plugin_version = lang::kPluginVersion;               \
  __attribute__((visibility("default"))) void raz_plugin_open(lang::Engine& engine) { openFunction(engine); } \
  }
