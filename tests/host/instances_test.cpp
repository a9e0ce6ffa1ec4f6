// Instance counting with lock files: counts shared between processes, nothing left
// behind by a killed process, and names that cannot escape the registry folder.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/InstanceRegistry.h"

namespace {

namespace fs = std::filesystem;

class InstancesTest : public ::testing::Test {
 protected:
  InstancesTest() {
    root = fs::temp_directory_path() / ("instances-test-" + std::to_string(::getpid()));
    fs::create_directories(root);
    fs::permissions(root, fs::perms::owner_all, fs::perm_options::replace);  // as the runtime folder is
  }
  ~InstancesTest() override { fs::remove_all(root); }
  platform::InstanceRegistry Registry() { return platform::InstanceRegistry(root.string() + "/"); }
  fs::path root;
};

TEST_F(InstancesTest, CountsRegistrationsPerName) {
  auto registry = Registry();
  EXPECT_EQ(registry.Count("sem_dedozeved"), 0);
  auto first = registry.Register("sem_dedozeved");
  auto second = registry.Register("sem_dedozeved");
  auto other = registry.Register("sem_dedozevedFAMILY");
  ASSERT_TRUE(first && second && other);
  EXPECT_EQ(registry.Count("sem_dedozeved"), 2);
  EXPECT_EQ(registry.Count("sem_dedozevedFAMILY"), 1);
  EXPECT_EQ(registry.Count("sem_dedozevedfamily"), 0);  // names keep their case
  second.reset();
  EXPECT_EQ(registry.Count("sem_dedozeved"), 1);
  // The folder of a name goes with its last registration.
  other.reset();
  EXPECT_FALSE(fs::exists(registry.FolderOf("sem_dedozevedFAMILY")));
  EXPECT_EQ(registry.Count("sem_dedozevedFAMILY"), 0);
  auto again = registry.Register("sem_dedozevedFAMILY");
  EXPECT_EQ(registry.Count("sem_dedozevedFAMILY"), 1);
}

// A process that registered and was killed (never unregistering) is not counted,
// and its file is cleared away; a live child process is counted.
TEST_F(InstancesTest, KilledProcessIsNotCounted) {
  auto registry = Registry();
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    auto registration = registry.Register("sem_dedozeved");
    char byte = registration ? 1 : 0;
    (void)!::write(ready[1], &byte, 1);
    ::pause();
    ::_exit(0);
  }
  char byte = 0;
  ASSERT_EQ(::read(ready[0], &byte, 1), 1);
  ASSERT_EQ(byte, 1);
  auto mine = registry.Register("sem_dedozeved");
  EXPECT_EQ(registry.Count("sem_dedozeved"), 2);
  ::kill(child, SIGKILL);
  ::waitpid(child, nullptr, 0);
  EXPECT_EQ(registry.Count("sem_dedozeved"), 1);
  int files = 0;
  for (const auto& entry : fs::directory_iterator(registry.FolderOf("sem_dedozeved"))) {
    (void)entry;
    ++files;
  }
  EXPECT_EQ(files, 1);
  ::close(ready[0]);
  ::close(ready[1]);
}

// What a killed process left (its registrations under three names) is removed when
// the next engine starts, without counting first; live registrations stay.
TEST_F(InstancesTest, NextStartRemovesWhatKilledProcessesLeft) {
  auto registry = Registry();
  const std::vector<std::string> names = {"sem_dedozeved", "sem_dedozeved11AAAA2222BBBB33", "sem_dedozevedFAMILY"};
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    std::vector<std::unique_ptr<platform::InstanceRegistration>> held;
    for (const std::string& name : names) held.push_back(registry.Register(name));
    char byte = 1;
    (void)!::write(ready[1], &byte, 1);
    ::pause();
    ::_exit(0);
  }
  char byte = 0;
  ASSERT_EQ(::read(ready[0], &byte, 1), 1);
  ::close(ready[0]);
  ::close(ready[1]);
  auto mine = registry.Register("sem_dedozeved");
  ::kill(child, SIGKILL);
  ::waitpid(child, nullptr, 0);
  for (const std::string& name : names) ASSERT_TRUE(fs::exists(registry.FolderOf(name))) << name;

  registry.RemoveEnded();
  std::vector<std::string> left;
  for (const auto& entry : fs::recursive_directory_iterator(root))
    left.push_back(fs::relative(entry.path(), root).string().substr(0, 19));
  EXPECT_EQ(left, (std::vector<std::string>{"sem_dedozeved", "sem_dedozeved/live-"}));
  EXPECT_EQ(registry.Count("sem_dedozeved"), 1);
}

TEST_F(InstancesTest, HostileNamesStayInsideTheRegistry) {
  auto registry = Registry();
  const std::string names[] = {"../../escape", "/etc/passwd", "a/b", ".", "..", "", std::string(600, 'x')};
  for (const std::string& name : names) {
    SCOPED_TRACE(name.substr(0, 40));
    auto registration = registry.Register(name);
    ASSERT_TRUE(registration);
    EXPECT_EQ(registry.Count(name), 1);
    fs::path folder = registry.FolderOf(name);
    EXPECT_EQ(fs::canonical(folder).parent_path(), fs::canonical(root));
  }
  EXPECT_FALSE(fs::exists(root.parent_path() / "escape"));
}

}  // namespace
