// A plugin library of commands for the loader's tests: keyword "testplug" with
// "echo" (its first parameter behind "plugin:") and "opens" (how often the open
// function ran in this process). Built three times: as it should be, with another
// interface version (RAZ_TEST_PLUGIN_OLD) and without its open function
// (RAZ_TEST_PLUGIN_NO_OPEN).
#include <string>

#include "lang/CommandTable.h"
#include "lang/Plugin.h"

namespace {

int opens = 0;

lang::Result Echo(lang::Engine& engine) { return "plugin:" + engine.record.param(1); }
lang::Result Opens(lang::Engine&) { return std::to_string(opens); }

constexpr lang::SubCommand kRows[] = {
    {"echo", Echo},
    {"opens", Opens},
};

lang::Result TestPlug(lang::Engine& engine) { return lang::DispatchSubCommand(engine, kRows, 2); }

void OpenTestPlug(lang::Engine& engine) {
  ++opens;
  engine.commands.Add("testplug", TestPlug, kRows, 2);
}

}  // namespace

#if defined(RAZ_TEST_PLUGIN_OLD)
extern "C" __attribute__((visibility("default"))) const uint64_t raz_plugin_version = lang::kPluginVersion + 1;
extern "C" __attribute__((visibility("default"))) void raz_plugin_open(lang::Engine& engine) { OpenTestPlug(engine); }
#elif defined(RAZ_TEST_PLUGIN_NO_OPEN)
extern "C" __attribute__((visibility("default"))) const uint64_t raz_plugin_version = lang::kPluginVersion;
void Unused(lang::Engine& engine) { OpenTestPlug(engine); }
#else
RAZ_PLUGIN(OpenTestPlug)
#endif
