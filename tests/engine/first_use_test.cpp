// Libraries loaded on first use: a keyword whose library is a plugin loads it on
// its first statement, runs with the plugin's handler from then on (also in line
// plans made before the load), and a plugin that cannot be loaded is one clear
// script error after which the script goes on.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>

#include "engine/FirstUse.h"
#include "lang/ScriptHarness.h"

namespace {

namespace fs = std::filesystem;

// A folder holding the built test plugins under the names each case needs.
class FirstUseTest : public ::testing::Test {
 public:
  void SetUp() override {
    folder = fs::temp_directory_path() / ("raz-plugins-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    ::setenv("RAZIVORIZ_PLUGIN_DIR", folder.c_str(), 1);
  }
  void TearDown() override {
    ::unsetenv("RAZIVORIZ_PLUGIN_DIR");
    fs::remove_all(folder);
  }
  // Places built plugin `built` (a file of RAZ_TEST_PLUGINS) as plugin `name`.
  void Place(const std::string& built, const std::string& name) {
    fs::copy_file(fs::path(RAZ_TEST_PLUGINS) / built, folder / ("razivoriz-" + name + ".so"),
                  fs::copy_options::overwrite_existing);
  }
  fs::path folder;
};

// Runs "testplug.echo(N)" three times in a loop of one line; the plugin is `name`.
std::vector<std::string> RunEchoLoop(langtest::Harness& h, const std::string& name,
                                     std::vector<std::string>* errors = nullptr) {
  engine::OpenOnFirstUse(h.engine, "testplug", name);
  h.Load({
      "event.x()",
      "for(i.1.4)",
      "out([testplug.echo([&i])])",
      "for.next()",
      "out(after)",
      "event.end()",
  });
  h.Fire("x", true);
  if (errors) *errors = h.host.errors;
  return h.out;
}

TEST_F(FirstUseTest, LoadsOnFirstStatementAndPlansFollowTheRealHandler) {
  Place("razivoriz-testplug.so", "testplug");
  langtest::Harness h;
  std::vector<std::string> errors;
  EXPECT_EQ(RunEchoLoop(h, "testplug", &errors),
            (std::vector<std::string>{"plugin:1", "plugin:2", "plugin:3", "after"}));
  EXPECT_TRUE(errors.empty());
  // The plugin's own handler is in the table now; a second engine opens it again
  // from the same loaded file.
  langtest::Harness second;
  EXPECT_EQ(RunEchoLoop(second, "testplug").front(), "plugin:1");
}

// Each broken plugin: one error per statement naming the library and the reason,
// nothing returned, and the handler goes on to its last line.
TEST_F(FirstUseTest, BrokenPluginsAreOneClearErrorAndTheScriptGoesOn) {
  struct Case {
    const char* what;
    std::function<void(FirstUseTest&)> make;  // puts the broken plugin in place
    const char* reason;
  };
  const Case cases[] = {
      {"missing", [](FirstUseTest&) {}, "its file is missing"},
      {"truncated",
       [](FirstUseTest& t) {
         std::ifstream in(fs::path(RAZ_TEST_PLUGINS) / "razivoriz-testplug.so", std::ios::binary);
         std::string bytes((std::istreambuf_iterator<char>(in)), {});
         std::ofstream(t.folder / "razivoriz-broken.so", std::ios::binary) << bytes.substr(0, 8192);  // cuts its code
       },
       "the system cannot load it"},
      {"not a library",
       [](FirstUseTest& t) { std::ofstream(t.folder / "razivoriz-broken.so") << "#!/bin/sh\necho hi\n"; },
       "the system cannot load it"},
      {"wrong version", [](FirstUseTest& t) { t.Place("razivoriz-testplug-old.so", "broken"); },
       "it was built for another version of the engine"},
      {"no open function", [](FirstUseTest& t) { t.Place("razivoriz-testplug-noopen.so", "broken"); },
       "it lacks a symbol the engine needs"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove(folder / "razivoriz-broken.so");
    c.make(*this);
    langtest::Harness h;
    std::vector<std::string> errors;
    EXPECT_EQ(RunEchoLoop(h, "broken", &errors), (std::vector<std::string>{"", "", "", "after"}));
    ASSERT_EQ(errors.size(), 3u);
    const std::string prefix = std::string("The library \"broken\" cannot be loaded: ") + c.reason + " (";
    EXPECT_EQ(errors[0].substr(0, prefix.size()), prefix) << errors[0];
    EXPECT_EQ(errors[2], errors[0]);
  }
}

}  // namespace
