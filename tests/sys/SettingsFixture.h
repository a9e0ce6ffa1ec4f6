// Fixture of the settings tests: a private registry store folder and home per test
// (RAZIVORIZ_REGISTRY_DIR, HOME and the XDG folders point into it), and an engine
// with the reg and path commands running statements written in the harness
// notation of the language tests.
#pragma once
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "lang/ScriptHarness.h"
#include "package/Package.h"
#include "sys/SettingsCommands.h"

namespace settingstest {

class ScopedEnv {
 public:
  ScopedEnv(const char* name, const std::string& value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old, had_ = true;
    ::setenv(name, value.c_str(), 1);
  }
  ~ScopedEnv() {
    if (had_)
      ::setenv(name_, old_.c_str(), 1);
    else
      ::unsetenv(name_);
  }

 private:
  const char* name_;
  std::string old_;
  bool had_ = false;
};

// A fresh engine running package `packageId` of family `familyId`.
struct SettingsEngine : langtest::Harness {
  SettingsEngine(const std::string& familyId, const std::string& packageId) {
    sys::OpenReg(engine);
    sys::OpenPath(engine);
    package::State(engine).runningFamilyId = familyId;
    package::State(engine).current.packageId = packageId;
  }
  // Runs one statement in the harness notation, where "`" stands for a literal ".";
  // "<nothing>" when it yields nothing.
  std::string Run(std::string_view notation) {
    std::string text = langtest::Compiled(notation);
    for (char& c : text)
      if (c == '`') c = '.';
    lang::Result result = lang::SplitStatement(engine, text);
    return result ? *result : "<nothing>";
  }
};

class SettingsTest : public ::testing::Test {
 protected:
  SettingsTest()
      : folder_(MakeFolder()),
        store_("RAZIVORIZ_REGISTRY_DIR", folder_ + "/store"),
        readOnly_("RAZIVORIZ_MACHINE_STORE_READONLY", "0"),
        home_("HOME", folder_ + "/home"),
        config_("XDG_CONFIG_HOME", folder_ + "/home/.config"),
        data_("XDG_DATA_HOME", folder_ + "/home/.local/share"),
        cache_("XDG_CACHE_HOME", folder_ + "/home/.cache") {
    std::filesystem::create_directories(folder_ + "/store");
    std::filesystem::create_directories(folder_ + "/home/.config");
  }
  ~SettingsTest() override { std::filesystem::remove_all(folder_); }

  using Engine = SettingsEngine;

  const std::string& folder() const { return folder_; }
  std::string home() const { return folder_ + "/home"; }

 private:
  static std::string MakeFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "raz-settings-XXXXXX").string();
    return ::mkdtemp(pattern.data()) ? pattern : std::string();
  }

  std::string folder_;
  ScopedEnv store_, readOnly_, home_, config_, data_, cache_;
};

}  // namespace settingstest
