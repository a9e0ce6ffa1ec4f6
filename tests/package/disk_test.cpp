// The "disk" command in a temporary folder: copies, moves, loads and saves with
// the complement and array forms, listings, folders, drives and MergeFiles.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <mntent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "lang/Interpreter.h"
#include "lang/ScriptHarness.h"
#include "package/Drives.h"
#include "package/MergeFiles.h"
#include "package/ScriptPath.h"

namespace {

namespace fs = std::filesystem;
using langtest::Harness;

// Text that Run returns when the statement gives no result, so a test can tell "no result" apart
// from an empty text result.
constexpr char kNothing[] = "<nothing>";

// Reads in binary mode so that CR/LF pairs and embedded NUL bytes come back exactly as stored on
// disk.
std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The size is taken from the string_view, so embedded NUL bytes are written too. The temporary
// stream closes at the end of the statement, so the file is complete before the next line reads
// it.
void WriteAll(const std::string& path, std::string_view bytes) {
  std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Each test gets its own fresh folder under /tmp and its own Harness, so the commands run against
// an empty, isolated place.
class Disk : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp rewrites the trailing XXXXXX in place, which is why the pattern must be a writable
    // char array and not a literal.
    char pattern[] = "/tmp/raz_disk_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir = pattern;
  }
  void TearDown() override {
    std::error_code ignored;
    // Owner rights are added back first so remove_all can enter and delete entries whose
    // permissions a test narrowed. Errors are ignored so teardown itself never fails a test.
    fs::permissions(dir, fs::perms::owner_all, fs::perm_options::add, ignored);
    fs::remove_all(dir, ignored);
  }

  // Joins with "/", so paths built here are already in platform form. Tests that check backslash
  // handling build their paths from dir by hand.
  std::string At(std::string_view name) const { return dir + "/" + std::string(name); }

  // Runs "disk.words(params)" with the given command words after "disk".
  std::string Run(std::vector<std::string> words, std::vector<std::string> params) {
    lang::CommandRecord& r = h.engine.record;
    for (auto& w : r.words) w.clear();
    for (auto& p : r.params) p.clear();
    r.words[0] = "disk";
    for (size_t i = 0; i < words.size(); ++i) r.words[i + 1] = words[i];
    for (size_t i = 0; i < params.size(); ++i) r.params[i] = params[i];
    lang::Result result = lang::RunStatement(h.engine);
    // An empty Result maps to kNothing; any value, even an empty text, is returned as it is.
    return result ? *result : kNothing;
  }

  // Returns the single element "<absent>" when no such variable exists, which keeps "missing"
  // distinct from a variable with no elements.
  std::vector<std::string> Array(std::string_view name) {
    const int v = h.engine.variables.Find(name);
    return v < 0 ? std::vector<std::string>{"<absent>"} : h.engine.variables.at(v).elements;
  }
  void SetArray(std::string_view name, const std::vector<std::string>& elements) {
    const int v = h.engine.variables.FindOrCreate(name);
    // Elements are set one by one from index 0, so a later load or list can be checked for which
    // indices it overwrote and which it kept.
    for (size_t i = 0; i < elements.size(); ++i) h.engine.variables.SetElement(v, static_cast<int>(i), elements[i]);
  }

  Harness h;
  std::string dir;
};

TEST(ScriptPath, BackslashesAndDriveC) {
  const std::pair<const char*, const char*> cases[] = {
      {"a\\b\\c.txt", "a/b/c.txt"},
      {"c:\\temp\\x", "/temp/x"},   // drive C is the root file system
      {"C:/temp", "/temp"},
      {"c:", "/"},
      {"c:\\", "/"},
      {"d:\\x", "d:/x"},            // no other drive: left as it is
      {"cx:\\y", "cx:/y"},
      {"", ""},
  };
  // Backslashes become slashes, and a leading "c:" or "C:" is dropped so the rest starts at the
  // root. Any other drive letter, or a longer prefix such as "cx:", keeps its text with only the
  // slashes converted.
  for (const auto& [script, platform] : cases) EXPECT_EQ(package::ScriptPath(script), platform) << script;
}

TEST_F(Disk, CopyAndMove) {
  WriteAll(At("src"), "abc");
  EXPECT_EQ(Run({"file", "copy"}, {At("src"), At("dst")}), "1");
  EXPECT_EQ(ReadAll(At("dst")), "abc");
  // A third param of "1" refuses to overwrite, so the copy fails with "0" and dst keeps "abc".
  // With "0" the copy replaces the file.
  EXPECT_EQ(Run({"file", "copy"}, {At("src"), At("dst"), "1"}), "0");  // destination exists
  WriteAll(At("src"), "new");
  EXPECT_EQ(Run({"file", "copy"}, {At("src"), At("dst"), "0"}), "1");  // replaced
  EXPECT_EQ(ReadAll(At("dst")), "new");

  // "move" onto an existing destination with p3 "1" leaves both files.
  WriteAll(At("other"), "other");
  EXPECT_EQ(Run({"file", "move"}, {At("src"), At("other"), "1"}), "0");
  EXPECT_EQ(ReadAll(At("src")), "new");
  EXPECT_EQ(ReadAll(At("other")), "other");
  EXPECT_EQ(Run({"file", "move"}, {At("src"), At("moved")}), "1");
  EXPECT_FALSE(fs::exists(At("src")));
  EXPECT_EQ(ReadAll(At("moved")), "new");

  // A missing source and a folder source both fail with "0", for copy and for move alike.
  EXPECT_EQ(Run({"file", "copy"}, {At("missing"), At("x")}), "0");
  fs::create_directory(At("folder"));
  EXPECT_EQ(Run({"file", "copy"}, {At("folder"), At("x")}), "0");  // folders are not copied
  EXPECT_EQ(Run({"file", "move"}, {At("missing"), At("x")}), "0");
}

TEST_F(Disk, CopiedReadOnlyFileBecomesWritable) {
  WriteAll(At("ro"), "x");
  ::chmod(At("ro").c_str(), 0444);
  // The copy of a 0444 source must end up writable by its owner, so later saves to the copy can
  // succeed.
  EXPECT_EQ(Run({"file", "copy"}, {At("ro"), At("copy")}), "1");
  struct stat info {};
  ASSERT_EQ(::stat(At("copy").c_str(), &info), 0);
  EXPECT_TRUE(info.st_mode & S_IWUSR);
}

TEST_F(Disk, DeleteExistsSize) {
  WriteAll(At("f"), "abc");
  fs::create_directory(At("d"));
  EXPECT_EQ(Run({"file", "exists"}, {At("f")}), "1");
  // exists, size and delete act only on regular files: a folder counts as absent, has size 0 and
  // is left in place.
  EXPECT_EQ(Run({"file", "exists"}, {At("d")}), "0");  // a folder is not a file
  EXPECT_EQ(Run({"file", "size"}, {At("f")}), "3");
  EXPECT_EQ(Run({"file", "size"}, {At("d")}), "0");
  EXPECT_EQ(Run({"file", "size"}, {At("missing")}), "0");
  EXPECT_EQ(Run({"file", "delete"}, {At("d")}), "0");
  EXPECT_TRUE(fs::is_directory(At("d")));
  EXPECT_EQ(Run({"file", "delete"}, {At("f")}), "1");
  EXPECT_EQ(Run({"file", "delete"}, {At("f")}), "0");
  EXPECT_EQ(Run({"file", "exists"}, {At("f")}), "0");
}

TEST_F(Disk, LoadAndSave) {
  // save returns no result and writes the text unchanged, without adding a line terminator.
  EXPECT_EQ(Run({"file", "save"}, {At("t.txt"), "hello\r\nworld"}), kNothing);
  EXPECT_EQ(ReadAll(At("t.txt")), "hello\r\nworld");  // no terminator
  EXPECT_EQ(Run({"file", "load"}, {At("t.txt")}), "hello\r\nworld");
  fs::create_directory(At("sub"));
  EXPECT_EQ(Run({"file", "save"}, {dir + "\\sub\\b.txt", "back"}), kNothing);  // "\" is "/"
  EXPECT_EQ(Run({"file", "load"}, {At("sub/b.txt")}), "back");
  WriteAll(At("empty"), "");
  EXPECT_EQ(Run({"file", "load"}, {At("empty")}), "");
  WriteAll(At("nul"), std::string("ab\0cd", 5));
  // The file holds 5 bytes, but the loaded text stops at the first NUL, giving "ab".
  EXPECT_EQ(Run({"file", "load"}, {At("nul")}), "ab");  // a text ends at NUL
  EXPECT_EQ(Run({"file", "load"}, {At("missing")}), "");
  EXPECT_EQ(Run({"file", "load"}, {At("sub")}), "");    // a folder reads as nothing
  // None of the loads above, including a missing file or a folder, reports an error to the host.
  EXPECT_TRUE(h.host.errors.empty());
}

TEST_F(Disk, SaveFailureIsReported) {
  fs::create_directory(At("d"));
  // Saving onto a folder reports exactly one error message. The encode form, aimed at a missing
  // folder, adds a second one.
  EXPECT_EQ(Run({"file", "save"}, {At("d"), "x"}), kNothing);
  ASSERT_EQ(h.host.errors.size(), 1u);
  EXPECT_EQ(h.host.errors[0], "Cannot write file.");
  EXPECT_EQ(Run({"file", "save", "encode"}, {At("no/such/folder/f"), "x"}), kNothing);
  EXPECT_EQ(h.host.errors.size(), 2u);
}

TEST_F(Disk, EncodeAndDecode) {
  EXPECT_EQ(Run({"file", "save", "encode"}, {At("e"), "Az\x01"}), kNothing);
  // Each byte is saved as its bitwise complement, e.g. 'A' 0x41 becomes 0xBE. Decoding complements
  // the bytes back.
  EXPECT_EQ(ReadAll(At("e")), "\xBE\x85\xFE");
  EXPECT_EQ(Run({"file", "load", "decode"}, {At("e")}), "Az\x01");
  // A text byte 0xFF is saved as 0: the decoded text ends there.
  EXPECT_EQ(Run({"file", "save", "encode"}, {At("ff"), "ab\xFF" "cd"}), kNothing);
  EXPECT_EQ(Run({"file", "load", "decode"}, {At("ff")}), "ab");
  // So does a byte 0xFF of the file.
  WriteAll(At("raw"), "\x9E\x9D\xFF\x9C");
  // 0x9E and 0x9D decode to 'a' and 'b', and 0xFF decodes to 0, which ends the text before the
  // last byte.
  EXPECT_EQ(Run({"file", "load", "decode"}, {At("raw")}), "ab");
  EXPECT_EQ(Run({"file", "load", "decode"}, {At("missing")}), "");
}

TEST_F(Disk, LoadArray) {
  WriteAll(At("list"), "a,b,,c");
  SetArray("arr", {"0", "1", "2", "3", "4", "kept"});
  // The pieces overwrite indices 0 to 3, including the empty piece between ",,". Index 4 and
  // "kept" are left as they were.
  EXPECT_EQ(Run({"file", "load", "array"}, {At("list"), "arr", ","}), kNothing);
  EXPECT_EQ(Array("arr"), (std::vector<std::string>{"a", "b", "", "c", "4", "kept"}));

  WriteAll(At("more"), "x,y");
  // append stores the new pieces after the six existing elements instead of starting again at
  // index 0.
  EXPECT_EQ(Run({"file", "load", "array", "append"}, {At("more"), "arr", ",;"}), kNothing);
  EXPECT_EQ(Array("arr"), (std::vector<std::string>{"a", "b", "", "c", "4", "kept", "x", "y"}));

  WriteAll(At("ones"), "p\x01q\x01");  // empty p3: byte 0x01; n separators give n + 1 pieces
  EXPECT_EQ(Run({"file", "load", "array"}, {At("ones"), "fresh", ""}), kNothing);
  EXPECT_EQ(Array("fresh"), (std::vector<std::string>{"p", "q", ""}));

  EXPECT_EQ(Run({"file", "load", "array", "append"}, {At("missing"), "new", ","}), kNothing);
  // A missing file reads as an empty text, and splitting an empty text gives one empty piece.
  EXPECT_EQ(Array("new"), (std::vector<std::string>{"", ""}));  // created, then one empty piece appended
}

TEST_F(Disk, SaveArray) {
  SetArray("arr", {"a", "b", "", "c"});
  EXPECT_EQ(Run({"file", "save", "array"}, {At("s1"), "arr", ""}), kNothing);
  // An empty third param joins the elements with byte 0x01. Each empty element still gets a
  // separator on each side, giving two 0x01 bytes in a row.
  EXPECT_EQ(ReadAll(At("s1")), "a\x01" "b\x01\x01" "c");
  EXPECT_EQ(Run({"file", "save", "array"}, {At("s2"), "arr", ";x"}), kNothing);
  // Only the first character of ";x" is used as the separator.
  EXPECT_EQ(ReadAll(At("s2")), "a;b;;c");
  EXPECT_EQ(Run({"file", "save", "array", "encode"}, {At("s3"), "arr", ";"}), kNothing);
  EXPECT_EQ(Run({"file", "load", "decode"}, {At("s3")}), "a;b;;c");
  // An unknown array saves an empty file and does not create the variable.
  EXPECT_EQ(Run({"file", "save", "array"}, {At("s4"), "absent", ";"}), kNothing);
  EXPECT_EQ(ReadAll(At("s4")), "");
  EXPECT_EQ(h.engine.variables.Find("absent"), -1);
  // Round trip through "load" "array".
  EXPECT_EQ(Run({"file", "load", "array"}, {At("s1"), "back", ""}), kNothing);
  EXPECT_EQ(Array("back"), Array("arr"));
}

TEST_F(Disk, ListFilesAndFolders) {
  for (const char* name : {"b.txt", "A.TXT", "c.dat", "noext", ".hidden", "x[1].txt"}) WriteAll(At(name), "");
  fs::create_directory(At("sub"));
  fs::create_directory(At("Sub2.txt"));

  EXPECT_EQ(Run({"file", "list"}, {At("*.txt"), "txt"}), kNothing);
  // Matching ignores case, so "A.TXT" matches "*.txt". The folder "Sub2.txt" is left out of the
  // file listing.
  EXPECT_EQ(Array("txt"), (std::vector<std::string>{"A.TXT", "b.txt", "x[1].txt"}));  // case ignored, folders left out
  // "*.*" also matches names with no dot at all, such as "noext".
  Run({"file", "list"}, {At("*.*"), "all"});  // every name, also without a dot
  EXPECT_EQ(Array("all"), (std::vector<std::string>{".hidden", "A.TXT", "b.txt", "c.dat", "noext", "x[1].txt"}));
  // "?" stands for exactly one character, so only "c.dat" matches "?.dat".
  Run({"file", "list"}, {At("?.dat"), "one"});
  EXPECT_EQ(Array("one"), (std::vector<std::string>{"c.dat"}));
  Run({"file", "list"}, {At("x[1].txt"), "bracket"});  // "[" is an ordinary character
  EXPECT_EQ(Array("bracket"), (std::vector<std::string>{"x[1].txt"}));

  SetArray("folders", {"old0", "old1", "old2", "old3"});
  Run({"folder", "list"}, {dir + "\\*", "folders"});
  // Only the two folders are stored, at indices 0 and 1. The older elements at 2 and 3 survive
  // because the array is not cleared first.
  EXPECT_EQ(Array("folders"), (std::vector<std::string>{"sub", "Sub2.txt", "old2", "old3"}));  // not cleared first

  Run({"file", "list"}, {At("*.none"), "nothing"});
  // When nothing matches, even in a folder that does not exist, the variable is still created and
  // holds one empty element.
  EXPECT_EQ(Array("nothing"), (std::vector<std::string>{""}));  // created, nothing stored
  Run({"file", "list"}, {At("nosuch/*"), "nothing2"});
  EXPECT_EQ(Array("nothing2"), (std::vector<std::string>{""}));
}

TEST_F(Disk, ListRelativeToCurrentFolder) {
  char* saved = ::getcwd(nullptr, 0);
  ASSERT_EQ(::chdir(dir.c_str()), 0);
  WriteAll("here.txt", "");
  Run({"file", "list"}, {"*.txt", "rel"});
  // The previous folder is restored before the assertions and before TearDown removes dir. The
  // pattern itself was resolved against the folder current at the time of the call.
  EXPECT_EQ(::chdir(saved), 0);
  std::free(saved);
  EXPECT_EQ(Array("rel"), (std::vector<std::string>{"here.txt"}));
}

TEST_F(Disk, Folders) {
  // create makes every missing parent. It returns "1" when the folder exists afterwards, even if
  // it was already there.
  EXPECT_EQ(Run({"folder", "create"}, {dir + "\\a\\b\\c"}), "1");
  EXPECT_TRUE(fs::is_directory(At("a/b/c")));
  EXPECT_EQ(Run({"folder", "create"}, {At("a/b/c")}), "1");  // exists afterwards
  EXPECT_EQ(Run({"folder", "create"}, {""}), "0");
  WriteAll(At("file"), "");
  // A path that runs through a regular file cannot be created and returns "0".
  EXPECT_EQ(Run({"folder", "create"}, {At("file/x")}), "0");
  EXPECT_EQ(Run({"folder", "exists"}, {At("a/b")}), "1");
  EXPECT_EQ(Run({"folder", "exists"}, {dir + "\\a\\b\\"}), "1");  // trailing "\" ignored
  EXPECT_EQ(Run({"folder", "exists"}, {At("file")}), "0");
  EXPECT_EQ(Run({"folder", "exists"}, {At("missing")}), "0");
  // remove deletes only empty folders. It returns "0" for a folder with contents, for a file and
  // for an empty path.
  EXPECT_EQ(Run({"folder", "remove"}, {At("a/b")}), "0");  // not empty
  EXPECT_EQ(Run({"folder", "remove"}, {At("a/b/c")}), "1");
  EXPECT_FALSE(fs::exists(At("a/b/c")));
  EXPECT_EQ(Run({"folder", "remove"}, {At("file")}), "0");
  EXPECT_EQ(Run({"folder", "remove"}, {""}), "0");
}

TEST_F(Disk, FolderRemoveResolvesAgainstAndReturnsToTheCurrentFolder) {
  char* saved = ::getcwd(nullptr, 0);
  ASSERT_EQ(::chdir(dir.c_str()), 0);
  fs::create_directory("rel");
  const std::string result = Run({"folder", "remove"}, {"rel"});
  char* after = ::getcwd(nullptr, 0);
  const std::string current = after ? after : "";
  std::free(after);
  EXPECT_EQ(::chdir(saved), 0);
  std::free(saved);
  EXPECT_EQ(result, "1");
  EXPECT_FALSE(fs::exists(At("rel")));
  // canonical is used because getcwd reports the resolved path, and dir may reach /tmp through a
  // link.
  EXPECT_EQ(fs::path(current), fs::canonical(dir));
}

TEST_F(Disk, SetAsSystemLeavesItWritableByTheOwnerOnly) {
  WriteAll(At("f"), "");
  ::chmod(At("f").c_str(), 0466);
  EXPECT_EQ(Run({"folder", "setassystem"}, {At("f")}), kNothing);
  struct stat info {};
  ASSERT_EQ(::stat(At("f").c_str(), &info), 0);
  // From 0466 the owner gains write and group and others lose it, giving 0644.
  EXPECT_EQ(info.st_mode & 07777, 0644u);
}

TEST_F(Disk, OlderSetsTheModificationTime) {
  WriteAll(At("f"), "");
  struct stat info {};
  const auto modified = [&] {
    ::stat(At("f").c_str(), &info);
    // Gives the file's modification time as seconds relative to now; negative values lie in the
    // past.
    return static_cast<long>(info.st_mtime - std::time(nullptr));
  };
  // The param is divided by 1000 and truncated toward zero to give whole days added to now. -5000
  // gives 5 days back, and 2500 gives 2 days ahead. The 60 s tolerance covers the clock moving
  // during the test.
  EXPECT_EQ(Run({"file", "older"}, {At("f"), "-5000"}), kNothing);
  EXPECT_NEAR(modified(), -5 * 86400, 60);
  Run({"file", "older"}, {At("f"), "999"});  // trunc(999 / 1000) = 0 days: now
  EXPECT_NEAR(modified(), 0, 60);
  Run({"file", "older"}, {At("f"), "2500"});
  EXPECT_NEAR(modified(), 2 * 86400, 60);
}

TEST_F(Disk, Merge) {
  WriteAll(At("one"), std::string("ab\0c", 4));
  WriteAll(At("two"), "def");
  EXPECT_EQ(Run({"file", "merge"}, {At("one"), At("two"), At("out")}), kNothing);
  // Merge copies every byte, NULs included, unlike the text load.
  EXPECT_EQ(ReadAll(At("out")), std::string("ab\0cdef", 7));  // every byte of both
  Run({"file", "merge"}, {At("missing"), At("two"), At("out2")});
  // A missing first input counts as empty, so the output holds only the second file.
  EXPECT_EQ(ReadAll(At("out2")), "def");
  EXPECT_TRUE(package::MergeFiles(h.engine, At("two"), At("two"), At("two")));  // output is an input
  // With the output also used as both inputs, the result is the old content twice, not an empty
  // file.
  EXPECT_EQ(ReadAll(At("two")), "defdef");
  EXPECT_TRUE(h.host.errors.empty());
  fs::create_directory(At("d"));
  // An output path that is a folder makes MergeFiles return false and report exactly one message.
  EXPECT_FALSE(package::MergeFiles(h.engine, At("one"), At("two"), At("d")));
  ASSERT_EQ(h.host.errors.size(), 1u);
  EXPECT_EQ(h.host.errors[0], "Cannot merge file.");
}

TEST_F(Disk, CompressAndExpand) {
  std::string text;
  // 200 lines drawn from only 7 distinct ones, so the compressed file is expected to be smaller
  // than the text.
  for (int i = 0; i < 200; ++i) text += "line " + std::to_string(i % 7) + "\r\n";
  WriteAll(At("plain"), text);
  EXPECT_EQ(Run({"file", "compress"}, {At("plain"), At("packed")}), "1");
  EXPECT_LT(fs::file_size(At("packed")), text.size());
  EXPECT_EQ(Run({"file", "expand"}, {At("packed"), At("back")}), "1");
  EXPECT_EQ(ReadAll(At("back")), text);
  // expand refuses a file that compress did not write and returns "0".
  EXPECT_EQ(Run({"file", "expand"}, {At("plain"), At("bad")}), "0");  // no marker
  EXPECT_EQ(Run({"file", "compress"}, {At("missing"), At("x")}), "0");
}

// The type name of the file system mounted at "/", read independently.
std::string RootFileSystemType() {
  // Every mount entry is read, and a later entry for "/" replaces an earlier one, so the last
  // mount at "/" wins.
  std::string type;
  FILE* table = setmntent("/proc/self/mounts", "r");
  while (table && (true)) {
    struct mntent* entry = getmntent(table);
    if (!entry) break;
    if (std::string(entry->mnt_dir) == "/") type = entry->mnt_type;
  }
  if (table) endmntent(table);
  return type;
}

TEST_F(Disk, Drives) {
  // Only drive C is listed. Its sysname is the type of the file system mounted at "/", whether
  // written "c" or "C:\".
  EXPECT_EQ(Run({"drive", "list"}, {}), "C");
  EXPECT_EQ(Run({"drive", "sysname"}, {"c"}), RootFileSystemType());
  EXPECT_EQ(Run({"drive", "sysname"}, {"C:\\"}), RootFileSystemType());
  const std::string type = Run({"drive", "type"}, {"c"});
  EXPECT_NE(type, "Does not exist");
  // The exact type name is checked only for file systems whose mapping to "Hard disk" is known; on
  // others, only "exists" is checked.
  if (RootFileSystemType() == "ext4" || RootFileSystemType() == "overlay") {
    EXPECT_EQ(type, "Hard disk");
  }
  EXPECT_EQ(Run({"drive", "type"}, {"q"}), "Does not exist");
  EXPECT_EQ(Run({"drive", "type"}, {""}), "Does not exist");
  EXPECT_EQ(Run({"drive", "label"}, {"q"}), "");
  EXPECT_EQ(Run({"drive", "sysname"}, {"q"}), "");
  EXPECT_EQ(Run({"drive", "freespace"}, {"q"}), "0");

  const long long totalKb = std::stoll(Run({"drive", "totalspace"}, {"c"}));
  EXPECT_GT(totalKb, 0);
  // A second param of "1" reports megabytes: the kilobyte figure divided by 1024 with integer
  // division.
  EXPECT_EQ(std::stoll(Run({"drive", "totalspace"}, {"c", "1"})), totalKb / 1024);
  const long long freeKb = std::stoll(Run({"drive", "freespace"}, {"c"}));
  EXPECT_GE(freeKb, 0);
  EXPECT_LE(freeKb, totalKb);
  const long long fatFree = std::stoll(Run({"drive", "ffreespace"}, {"c"}));
  EXPECT_GE(fatFree, 0);
  EXPECT_LT(fatFree, 4LL * 1024 * 1024);  // a 32-bit byte count shifted by 10
}

TEST(DriveTypes, FromFileSystemNames) {
  const std::pair<const char*, const char*> cases[] = {
      {"ext4", "Hard disk"}, {"btrfs", "Hard disk"}, {"overlay", "Hard disk"}, {"tmpfs", "RamDisk"},
      {"nfs4", "Network"},   {"cifs", "Network"},    {"iso9660", "CD-Rom"},    {"proc", "Unknown"},
  };
  // Names not in the map, such as "proc", fall back to "Unknown".
  for (const auto& [fs, type] : cases) EXPECT_EQ(package::DriveTypeForFileSystem(fs), type) << fs;
}

TEST_F(Disk, OtherWordsGoToUserFunctions) {
  // Word pairs the disk command does not handle are passed to a user function named
  // "function.disk:<word>:<word>", with the params as its arguments.
  h.Load({"event.go()", "out([disk.dialogbox.open(x)])", "out([disk.file.nosuch(y)])", "event.end()",
          "function.disk:dialogbox:open(a)", "return(picked [&a])", "function.disk:file:nosuch(a)", "return(own [&a])"});
  h.Fire("go");
  EXPECT_EQ(h.Joined(), "picked x,own y");
}

}  // namespace
