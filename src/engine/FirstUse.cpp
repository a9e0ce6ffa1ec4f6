// Plugin libraries loaded on first use (see FirstUse.h).
#include "engine/FirstUse.h"

#include <unistd.h>

#include <cstdlib>
#include <map>
#include <set>

#include "lang/Interpreter.h"
#include "lang/Plugin.h"
#include "platform/PluginLoader.h"

namespace engine {

namespace {

// Per-engine state of first-use loading, keyed by keyword or plugin name. A plugin enters `opened`
// before its load is tried, so its open function runs at most once even when several of its
// keywords are used.
struct FirstUseState : lang::SubsystemState {
  std::map<std::string, std::string, std::less<>> pluginOfKeyword;
  std::map<std::string, std::string, std::less<>> failureOfPlugin;  // the report, once a load failed
  std::set<std::string, std::less<>> opened;                         // plugins whose open function ran
  std::map<std::string, lang::CommandHandler, std::less<>> whenMissing;  // answers once a load failed
};

std::string ExecutableFolder() {
  char path[4096];
  // One byte is kept back from the buffer. On failure or an empty result the current folder "./"
  // is used instead.
  ssize_t length = ::readlink("/proc/self/exe", path, sizeof path - 1);
  if (length <= 0) return "./";
  std::string file(path, static_cast<size_t>(length));
  // Keeps the trailing slash, so "/opt/app/run" gives "/opt/app/".
  return file.substr(0, file.rfind('/') + 1);
}

// Loads the plugin and runs its open function: empty on success, else the report.
std::string OpenPlugin(lang::Engine& engine, const std::string& name) {
  const std::string file = PluginFile(name);
  platform::PluginLoad load = platform::LoadPlugin(file, lang::kPluginVersionSymbol, lang::kPluginVersion);
  lang::PluginOpen open = nullptr;
  // The open symbol is looked up only after a load that passed the version check.
  if (load.status == platform::PluginStatus::kLoaded) {
    open = reinterpret_cast<lang::PluginOpen>(platform::PluginSymbol(load.handle, lang::kPluginOpenSymbol));
    if (!open) {
      load.status = platform::PluginStatus::kMissingSymbol;
      load.detail = std::string(lang::kPluginOpenSymbol) + " in " + file;
    }
  }
  // A null `open` covers both a failed load and a missing open symbol, so one report shape serves
  // both.
  if (!open) {
    return "The library \"" + name + "\" cannot be loaded: " + std::string(platform::PluginStatusText(load.status)) +
           " (" + load.detail + ").";
  }
  open(engine);
  return {};
}

lang::Result LoadOnFirstUse(lang::Engine& engine) {
  FirstUseState& state = engine.State<FirstUseState>();
  const std::string keyword(engine.record.word(1));
  auto row = state.pluginOfKeyword.find(keyword);
  if (row == state.pluginOfKeyword.end()) return lang::UserFunctionFallback(engine);
  const std::string plugin = row->second;
  std::string failure;
  if (auto failed = state.failureOfPlugin.find(plugin); failed != state.failureOfPlugin.end()) {
    failure = failed->second;
  } else if (state.opened.insert(plugin).second) {
    failure = OpenPlugin(engine, plugin);
  }
  lang::CommandHandler handler = engine.commands.Find(keyword);
  // The open function must replace this keyword's handler. If the handler is still LoadOnFirstUse,
  // calling it would only re-enter this function.
  if (failure.empty() && (!handler || handler == LoadOnFirstUse))
    failure = "The library \"" + plugin + "\" did not open the keyword \"" + keyword + "\".";
  if (!failure.empty()) {
    // Later statements of the plugin's keywords report the same failure without
    // trying again: the file does not change under a running engine.
    state.failureOfPlugin[plugin] = failure;
    lang::ReportScriptError(engine, failure);
    auto answer = state.whenMissing.find(keyword);
    // Without a registered fallback answer, the failed statement yields no value.
    return answer != state.whenMissing.end() ? answer->second(engine) : std::nullopt;
  }
  return handler(engine);
}

}  // namespace

std::string PluginFile(std::string_view name) {
  const char* folder = std::getenv("RAZIVORIZ_PLUGIN_DIR");
  // A non-empty RAZIVORIZ_PLUGIN_DIR wins. For example, "/x" with name "sci" gives
  // "/x/razivoriz-sci.so".
  std::string path = folder && *folder ? std::string(folder) : ExecutableFolder() + "plugins";
  if (path.back() != '/') path += '/';
  return path + "razivoriz-" + std::string(name) + ".so";
}

void OpenOnFirstUse(lang::Engine& engine, std::string_view keyword, std::string_view plugin,
                    lang::CommandHandler whenMissing) {
  FirstUseState& state = engine.State<FirstUseState>();
  state.pluginOfKeyword[std::string(keyword)] = std::string(plugin);
  // A null `whenMissing` leaves any earlier answer for the keyword in place.
  if (whenMissing) state.whenMissing[std::string(keyword)] = whenMissing;
  engine.commands.Add(keyword, LoadOnFirstUse);
}

}  // namespace engine
