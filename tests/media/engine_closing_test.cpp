// The engine as a process closing while channels play: the package's script plays a
// looping channel, a long one and a looping wave sound, and closes the application at
// the first loop; the engine stops them all, raises no channel event after its
// "terminate", and exits at once.
// The plugin is found where the build puts it, beside the engine.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "media/MediaFixture.h"

namespace {

namespace fs = std::filesystem;

TEST(MediaEngineTest, ClosingWhileChannelsPlayStopsThemAndExits) {
  const fs::path folder = fs::temp_directory_path() / ("raz-media-engine-" + std::to_string(::getpid()));
  fs::create_directories(folder / "app");
  mediatest::WriteWav(folder / "app" / "short.wav", 150);
  mediatest::WriteWav(folder / "app" / "long.wav", 20000);
  std::ofstream(folder / "app" / "identity.lum") << R"(event.initialize
  sound.channel.create("short.wav")
  sound.channel.create("long.wav")
  sound.0.repeat(0)
  sound.0.play()
  sound.1.play()
  sound.play("long.wav", 1)
  system.message("playing")
event.end
event.sound:channel:endloop
  system.message("endloop")
  app.close()
event.end
event.sound:channel:finished
  system.message("finished")
event.end
event.terminate
  system.message("terminate")
event.end
)";
  const std::string command = "cd '" + folder.string() + "' && env -u RAZIVORIZ_PLUGIN_DIR QT_QPA_PLATFORM=offscreen" +
                              " RAZIVORIZ_REGISTRY_DIR='" + (folder / "registry").string() + "' timeout 30 " +
                              QELTOOL_PATH + " run app 2>/dev/null";
  FILE* pipe = ::popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::string output;
  char buffer[512];
  for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) output.append(buffer, n);
  const int status = ::pclose(pipe);
  fs::remove_all(folder);
  EXPECT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "124: the engine did not end within 30 s";
  EXPECT_EQ(output, "playing\nendloop\nterminate\n");
}

}  // namespace
