// Many engine processes at once: each of several processes saves and reads back its
// own settings and shared ones through the reg command while the others do the
// same, starting on a store that does not exist yet. Nothing may be lost.
#include <sys/wait.h>
#include <unistd.h>

#include <set>

#include "SettingsFixture.h"
#include "platform/RegistryStore.h"
#include "sys/WindowPositions.h"

namespace {

constexpr int kProcesses = 6;
constexpr int kRounds = 40;

class ConcurrentSettingsTest : public settingstest::SettingsTest {};

std::string Name(int process, int round) { return "p" + std::to_string(process) + "r" + std::to_string(round); }

// The work of one process; the number of mismatches it saw.
int RunProcess(int process) {
  settingstest::SettingsEngine e("F", "P" + std::to_string(process));
  int mismatches = 0;
  for (int round = 0; round < kRounds; ++round) {
    std::string name = Name(process, round);
    e.Run("reg.save.shared(." + name + "." + name + "v)");
    e.Run("reg.save(." + name + ".own" + name + ")");
    if (e.Run("reg.load.shared(." + name + ".lost)") != name + "v") ++mismatches;
    if (e.Run("reg.load(." + name + ".lost)") != "own" + name) ++mismatches;
    // Everyone rewrites one common value and one common window; any complete write may win.
    e.Run("reg.save.shared(.common." + name + ")");
    if (!sys::SaveWindowPosition(e.engine, "common", process, round, 100 + process, 100 + round)) ++mismatches;
    // Keys come and go beside the settings.
    if (e.Run("reg.createkey(Software\\Scratch\\" + name + ")") != "1") ++mismatches;
    if (e.Run("reg.deletekey(Software\\Scratch\\" + name + ")") != "1") ++mismatches;
  }
  return mismatches;
}

TEST_F(ConcurrentSettingsTest, ManyProcessesAtOnceLoseNothing) {
  ASSERT_FALSE(std::filesystem::exists(platform::UserStorePath()));
  std::vector<pid_t> children;
  int startPipe[2];
  ASSERT_EQ(::pipe(startPipe), 0);
  for (int process = 0; process < kProcesses; ++process) {
    pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      ::close(startPipe[1]);
      char go;
      if (::read(startPipe[0], &go, 1) < 0) ::_exit(100);  // all start together
      ::_exit(std::min(RunProcess(process), 99));
    }
    children.push_back(pid);
  }
  ::close(startPipe[0]);
  ::close(startPipe[1]);  // end of file releases every child at once
  for (size_t i = 0; i < children.size(); ++i) {
    int status = 0;
    ASSERT_EQ(::waitpid(children[i], &status, 0), children[i]);
    ASSERT_TRUE(WIFEXITED(status)) << "process " << i;
    EXPECT_EQ(WEXITSTATUS(status), 0) << "mismatches in process " << i;
  }

  Engine reader("F", "reader");
  std::set<std::string> names;
  for (int process = 0; process < kProcesses; ++process) {
    Engine owner("F", "P" + std::to_string(process));
    for (int round = 0; round < kRounds; ++round) {
      std::string name = Name(process, round);
      names.insert(name);
      ASSERT_EQ(reader.Run("reg.load.shared(." + name + ".lost)"), name + "v");
      ASSERT_EQ(owner.Run("reg.load(." + name + ".lost)"), "own" + name);
      ASSERT_EQ(reader.Run("reg.load(." + name + ".mine)"), "mine");  // private to its package
    }
  }
  EXPECT_EQ(names.count(reader.Run("reg.load.shared(.common.lost)")), 1u);
  for (int process = 0; process < kProcesses; ++process) {
    Engine owner("F", "P" + std::to_string(process));
    int left = -1, top = -1, width = -1, height = -1;
    ASSERT_TRUE(sys::LoadWindowPosition(owner.engine, "common", left, top, width, height));
    // The four values of one save travel together.
    EXPECT_EQ(left, process);
    EXPECT_EQ(width, 100 + left);
    EXPECT_EQ(height, 100 + top);
  }
  EXPECT_FALSE(platform::RegistryStore::Open(platform::RegistryRoot::kCurrentUser)->KeyExists("Software\\Scratch\\p0r0"));
}

}  // namespace
