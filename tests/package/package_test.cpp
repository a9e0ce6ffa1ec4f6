// The package container: exact bytes of a built package, the build rules, opening
// and extracting, working folders and their removal.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "package/Package.h"
#include "package/TempFolder.h"
#include "package/WorkingFolder.h"

namespace {

namespace fs = std::filesystem;

// Each test gets its own TempFolder. The temporary root is placed inside it so working folders
// never land elsewhere, instance names are recorded instead of registered, and the random source
// gets a fixed seed.
class Package : public ::testing::Test {
 protected:
  void SetUp() override {
    char cwd[PATH_MAX];
    // The current folder is saved because opening with a working folder changes into that folder.
    // TearDown changes back; "/" is the fallback when getcwd fails.
    savedCwd_ = ::getcwd(cwd, sizeof cwd) ? cwd : "/";
    state.tempRoot = dir.Path("temproot/");
    state.registerInstance = [this](const std::string& name) { registered.push_back(name); };
    random.Seed(12345);
  }
  void TearDown() override { ASSERT_EQ(::chdir(savedCwd_.c_str()), 0); }

  // Builds `source` (a folder under dir) into dir/out.qel and returns the code.
  int Build(const std::string& source, const std::string& filter = "", bool includeSources = false) {
    // Every build made through this helper uses the family id "fam".
    return package::BuildPackage(state, dir.Path(source), dir.Path("out.qel"), filter, includeSources, "fam");
  }
  std::vector<std::string> StoredNames(const std::string& name = "out.qel") {
    package::PackageTable table;
    EXPECT_TRUE(package::ReadPackageTable(dir.Path(name), table));
    std::vector<std::string> names;
    // Names are collected in table order, so tests check both which entries are stored and how
    // they are ordered.
    for (const auto& e : table.entries) names.push_back(e.storedName);
    return names;
  }
  bool Extract(const std::string& into, const std::string& filter = "", const std::string& package = "out.qel") {
    package::OpenRequest request;
    request.targetFolder = dir.Path(into);
    request.filter = filter;
    return package::OpenPackage(state, random, dir.Path(package), request);
  }
  static std::vector<std::string> Listing(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename().string());
    // Sorted because directory_iterator returns entries in no fixed order.
    std::sort(names.begin(), names.end());
    return names;
  }

  test::TempFolder dir;
  package::PackageState state;
  lang::Random random;
  std::vector<std::string> registered;

 private:
  std::string savedCwd_;
};

TEST_F(Package, SingleMediaFileLayout) {
  dir.MakeFolder("src");
  dir.Write("src/x.jpg", "abc");
  ASSERT_EQ(Build("src"), package::kBuildDone);
  const std::string bytes = dir.Read("out.qel");
  // 365 bytes = a 305-byte header + one 57-byte record (12 for the size, 45 for the name) + 3
  // content bytes.
  ASSERT_EQ(bytes.size(), 365u);
  EXPECT_EQ(bytes[0], 'Z');
  // Bytes 1 to 10 hold the family id padded with NUL to 10 characters.
  EXPECT_EQ(bytes.substr(1, 10), std::string("fam\0\0\0\0\0\0\0", 10));
  EXPECT_EQ(bytes.substr(11, 282), std::string(282, '\0'));  // empty identifiers and notes
  // The file count field starts at byte 293 and is 12 bytes wide.
  EXPECT_EQ(bytes.substr(293, 12), std::string("1\0          ", 12));
  // Each record's size text is padded with spaces to 12 bytes, and its name, below, with spaces to
  // 45.
  EXPECT_EQ(bytes.substr(305, 12), "3           ");
  EXPECT_EQ(bytes.substr(317, 45), "x.jpg" + std::string(40, ' '));
  EXPECT_EQ(bytes.substr(362), "abc");
}

TEST_F(Package, EmptyPackage) {
  dir.MakeFolder("src");
  dir.MakeFolder("into");
  ASSERT_EQ(Build("src"), package::kBuildDone);
  // With no files the package is the bare 305-byte header, and opening it extracts nothing.
  EXPECT_EQ(dir.Read("out.qel").size(), 305u);
  EXPECT_TRUE(Extract("into"));
  EXPECT_TRUE(Listing(dir.Path("into")).empty());
}

TEST_F(Package, StoresMediaAndCompressesTheRestInNameOrder) {
  dir.MakeFolder("src");
  const std::string script(5000, 'e');
  dir.Write("src/logo.jpg", "JPEG");
  dir.Write("src/identity.tesk", script);
  dir.Write("src/blank.txt", "");
  dir.Write("src/README", "no extension: stored");
  ASSERT_EQ(Build("src"), package::kBuildDone);
  // .jpg and extension-less files are stored as they are, while others are compressed and stored
  // with "__" appended. The order is by name ignoring case, which puts "README" after "logo.jpg".
  EXPECT_EQ(StoredNames(), (std::vector<std::string>{"blank.txt__", "identity.tesk__", "logo.jpg", "README"}));
  dir.MakeFolder("into");
  ASSERT_TRUE(Extract("into"));
  // Extraction drops the "__" suffix and expands the content, so even the 5000-byte script and the
  // empty file come back unchanged.
  EXPECT_EQ(Listing(dir.Path("into")), (std::vector<std::string>{"README", "blank.txt", "identity.tesk", "logo.jpg"}));
  EXPECT_EQ(dir.Read("into/identity.tesk"), script);
  EXPECT_EQ(dir.Read("into/logo.jpg"), "JPEG");
  EXPECT_EQ(dir.Read("into/blank.txt"), "");
  EXPECT_EQ(dir.Read("into/README"), "no extension: stored");
}

TEST_F(Package, SkipRules) {
  dir.MakeFolder("src");
  for (const char* name : {"notes.def", "source.lum", "temp_", "a_b", "keep.txt", "NOTES.DEF"}) dir.Write(std::string("src/") + name, "x");
  dir.MakeFolder("src/sub");
  dir.Write("src/sub/inner.txt", "x");
  // Sub-folders are not packed, and .def names in either case, "temp_" and "a_b" are skipped. .lum
  // is packed only when includeSources is true.
  ASSERT_EQ(Build("src"), package::kBuildDone);
  EXPECT_EQ(StoredNames(), (std::vector<std::string>{"keep.txt__"}));
  ASSERT_EQ(Build("src", "", true), package::kBuildDone);
  EXPECT_EQ(StoredNames(), (std::vector<std::string>{"keep.txt__", "source.lum__"}));
  // The filter narrows by substring of the lower-cased filter text.
  dir.Write("src/Logo.jpg", "j");
  ASSERT_EQ(Build("src", "LOGO.JPG^^other"), package::kBuildDone);
  // The filter is lower-cased before names are matched against it, so "LOGO.JPG^^other" admits
  // "Logo.jpg" but not "keep.txt".
  EXPECT_EQ(StoredNames(), (std::vector<std::string>{"Logo.jpg"}));
}

TEST_F(Package, NameLengthLimits) {
  const struct {
    const char* what;
    std::string name;
    int code;
  } cases[] = {
      {"44 characters, media: stored", std::string(40, 'm') + ".jpg", package::kBuildDone},
      {"43 characters, compressed: fits exactly", std::string(39, 'c') + ".txt", package::kBuildDone},
      {"44 characters, compressed: 46 do not fit", std::string(40, 'c') + ".txt", package::kBuildNameTooLong},
      {"45 characters, media", std::string(41, 'm') + ".jpg", package::kBuildNameTooLong},
      {"45 characters ending in _ (the length rule comes first)", std::string(45, '_'), package::kBuildNameTooLong},
  };
  // A 45-byte name field limits stored names: a 44-character media name fits, but a compressed
  // name grows by "__", so 43 characters is its longest. The all-"_" name fails on length before
  // any skip rule applies.
  for (const auto& c : cases) {
    test::TempFolder source;
    source.Write("small.txt", "s");
    source.Write(c.name, "data");
    ::unlink(dir.Path("out.qel").c_str());
    EXPECT_EQ(package::BuildPackage(state, source.root(), dir.Path("out.qel"), "", false, ""), c.code) << c.what;
    EXPECT_EQ(dir.Exists("out.qel"), c.code == package::kBuildDone) << c.what;
    // Whatever the result, no "__" compressed copy is left behind in the source folder.
    EXPECT_EQ(source.Exists(c.name + "__"), false) << c.what;  // no compressed copies left
  }
}

TEST_F(Package, BuildFailures) {
  dir.MakeFolder("src");
  dir.Write("src/a.txt", "a");
  // An output that cannot be created and a source folder that cannot be read each give their own
  // code.
  EXPECT_EQ(package::BuildPackage(state, dir.Path("src"), dir.Path("no/such/out.qel"), "", false, ""),
            package::kBuildCannotCreate);
  EXPECT_EQ(package::BuildPackage(state, dir.Path("missing"), dir.Path("out.qel"), "", false, ""),
            package::kBuildCannotRead);
  test::TempFolder many;
  char name[32];
  for (int i = 0; i < 5000; ++i) {
    std::snprintf(name, sizeof name, "f%d.jpg", i);
    many.Write(name, "");
  }
  // 5000 files exceed the limit, so the build fails and leaves no output file; 4999 files are
  // accepted.
  EXPECT_EQ(package::BuildPackage(state, many.root(), dir.Path("out.qel"), "", false, ""), package::kBuildTooManyFiles);
  EXPECT_FALSE(dir.Exists("out.qel"));
  ::unlink(many.Path("f0.jpg").c_str());
  EXPECT_EQ(package::BuildPackage(state, many.root(), dir.Path("out.qel"), "", false, ""), package::kBuildDone);
  EXPECT_EQ(StoredNames().size(), 4999u);
}

TEST_F(Package, HeaderFieldsAndSummary) {
  dir.MakeFolder("src");
  for (int i = 0; i < 7; ++i) dir.Write("src/f" + std::to_string(i) + ".mp3", "");
  // The fields are the header's identifiers and notes. The first one does not appear in the
  // summary, and the family id is cut to its first 10 characters.
  state.current = {"ignored", "12ABCD3456EFGH78", "prev", "short note", "long note"};
  ASSERT_EQ(package::BuildPackage(state, dir.Path("src"), dir.Path("out.qel"), "", false, "family-id-too-long"),
            package::kBuildDone);
  EXPECT_EQ(package::ReadPackageHeader(dir.Path("out.qel")),
            std::optional<std::string>("12ABCD3456EFGH78^^prev^^short note^^long note^^family-id-^^7"));
  EXPECT_EQ(package::ReadPackageHeader(dir.Path("missing.qel")), std::nullopt);

  state.current = {};
  dir.MakeFolder("into");
  ASSERT_TRUE(Extract("into"));
  // Opening copies the header fields into state.current. Nothing is registered because
  // registerInstance is not set in the request.
  EXPECT_EQ(state.current.packageId, "12ABCD3456EFGH78");
  EXPECT_EQ(state.current.familyId, "family-id-");
  EXPECT_EQ(state.current.longNote, "long note");
  EXPECT_TRUE(registered.empty());
}

TEST_F(Package, ExtractFilter) {
  dir.MakeFolder("src");
  for (const char* name : {"logo.jpg", "go.jpg", "logo.txt", "other.txt", "LOGO2.jpg"}) dir.Write(std::string("src/") + name, name);
  ASSERT_EQ(Build("src"), package::kBuildDone);
  const struct {
    const char* filter;
    std::vector<std::string> extracted;
  } cases[] = {
      {"logo.jpg", {"go.jpg", "logo.jpg"}},              // go.jpg is a substring of the filter
      {"LOGO.TXT", {"logo.txt"}},                        // selects the compressed entry too
      {"other.txt^^logo2.jpg", {"LOGO2.jpg", "other.txt"}},
      {"", {"LOGO2.jpg", "go.jpg", "logo.jpg", "logo.txt", "other.txt"}},
  };
  for (const auto& c : cases) {
    test::TempFolder into;
    package::OpenRequest request;
    request.targetFolder = into.root();
    request.filter = c.filter;
    ASSERT_TRUE(package::OpenPackage(state, random, dir.Path("out.qel"), request)) << c.filter;
    EXPECT_EQ(Listing(into.root()), c.extracted) << c.filter;
  }
}

TEST_F(Package, ExtractReplacesFilesAndLinksWithoutFollowingThem) {
  dir.MakeFolder("src");
  dir.Write("src/a.txt", "new a");
  dir.Write("src/b.jpg", "new b");
  ASSERT_EQ(Build("src"), package::kBuildDone);
  dir.MakeFolder("into");
  dir.Write("into/a.txt", "old a, longer than the new one");
  dir.Write("outside.txt", "must stay");
  // b.jpg starts as a link to a file outside the target folder.
  fs::create_symlink(dir.Path("outside.txt"), dir.Path("into/b.jpg"));
  ASSERT_TRUE(Extract("into\\"));  // a "\" in a path is a "/"
  // The whole old file is replaced, so no tail of the longer old content remains.
  EXPECT_EQ(dir.Read("into/a.txt"), "new a");
  // The link itself is replaced by a regular file, and the file it pointed to keeps its content.
  EXPECT_FALSE(fs::is_symlink(dir.Path("into/b.jpg")));
  EXPECT_EQ(dir.Read("into/b.jpg"), "new b");
  EXPECT_EQ(dir.Read("outside.txt"), "must stay");
  EXPECT_EQ(Listing(dir.Path("into")), (std::vector<std::string>{"a.txt", "b.jpg"}));
}

// Package bytes from parts: header fields, then records of (size text, name text),
// then contents.
std::string HandMadePackage(const std::string& count, const std::vector<std::pair<std::string, std::string>>& records,
                            const std::string& contents) {
  // A 305-byte NUL header with the 'Z' first byte, "ABCD" as the package id and a space-padded
  // count field, followed by each record padded to 12 and 45 bytes.
  std::string bytes(305, '\0');
  bytes[0] = 'Z';
  bytes.replace(11, 4, "ABCD");
  std::string countField = count;
  countField.resize(12, ' ');
  bytes.replace(293, 12, countField);
  for (const auto& [size, name] : records) {
    std::string record = size;
    record.resize(12, ' ');
    std::string nameField = name;
    nameField.resize(45, ' ');
    bytes += record + nameField;
  }
  return bytes + contents;
}

TEST_F(Package, HostilePackagesAreRefusedBeforeAnythingIsWritten) {
  const std::string good = "2";
  const struct {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"shorter than a header", std::string(200, 'Z')},
      {"count not a number", HandMadePackage("x1", {}, "")},
      {"negative count", HandMadePackage("-1", {}, "")},
      {"count over the reader's limit", HandMadePackage("5006", {}, "")},
      {"table past the end", HandMadePackage("3", {{"1", "a.jpg"}}, "a")},
      {"size not a number", HandMadePackage(good, {{"1", "a.jpg"}, {"1x", "b.jpg"}}, "ab")},
      {"negative size", HandMadePackage(good, {{"1", "a.jpg"}, {"-1", "b.jpg"}}, "ab")},
      {"sizes past the end", HandMadePackage(good, {{"1", "a.jpg"}, {"2", "b.jpg"}}, "ab")},
      {"huge size", HandMadePackage(good, {{"1", "a.jpg"}, {"999999999999", "b.jpg"}}, "ab")},
      {"slash in a name", HandMadePackage(good, {{"1", "a.jpg"}, {"1", "sub/b.jpg"}}, "ab")},
      {"backslash in a name", HandMadePackage(good, {{"1", "a.jpg"}, {"1", "..\\b.jpg"}}, "ab")},
      {"dot-dot name", HandMadePackage(good, {{"1", "a.jpg"}, {"1", ".."}}, "ab")},
      {"dot-dot in a name", HandMadePackage(good, {{"1", "a.jpg"}, {"1", "x..jpg"}}, "ab")},
      {"absolute name", HandMadePackage(good, {{"1", "a.jpg"}, {"1", "/tmp/b.jpg"}}, "ab")},
      {"drive name", HandMadePackage(good, {{"1", "a.jpg"}, {"1", "c:b.jpg"}}, "ab")},
      {"NUL in a name", HandMadePackage(good, {{"1", "a.jpg"}, {"1", std::string("b\0.jpg", 6)}}, "ab")},
      {"empty name", HandMadePackage(good, {{"1", "a.jpg"}, {"1", ""}}, "ab")},
      {"compressed entry named just __", HandMadePackage(good, {{"1", "a.jpg"}, {"1", "__"}}, "ab")},
  };
  for (const auto& c : cases) {
    test::TempFolder into;
    dir.Write("hostile.qel", c.bytes);
    // Fields are preset to "keep" so that any update from a refused package would show up in the
    // check below.
    state.current = {"keep", "keep", "keep", "keep", "keep"};
    registered.clear();
    package::OpenRequest request;
    request.targetFolder = into.root();
    request.registerInstance = true;
    // Every malformed package must be refused before anything happens: no extracted file, no
    // registration and no change to state.current.
    EXPECT_FALSE(package::OpenPackage(state, random, dir.Path("hostile.qel"), request)) << c.what;
    EXPECT_TRUE(Listing(into.root()).empty()) << c.what;
    EXPECT_TRUE(registered.empty()) << c.what;
    EXPECT_EQ(state.current.packageId, "keep") << c.what;
  }
  // The same frame with sound fields opens.
  test::TempFolder into;
  // The same frame with valid sizes and plain names opens and extracts both files. A missing
  // package file returns false.
  dir.Write("fine.qel", HandMadePackage(good, {{"1", "a.jpg"}, {"1", "b.jpg"}}, "ab"));
  package::OpenRequest request;
  request.targetFolder = into.root();
  EXPECT_TRUE(package::OpenPackage(state, random, dir.Path("fine.qel"), request));
  EXPECT_EQ(Listing(into.root()), (std::vector<std::string>{"a.jpg", "b.jpg"}));
  EXPECT_FALSE(package::OpenPackage(state, random, dir.Path("missing.qel"), request));
}

TEST_F(Package, CorruptCompressedEntryIsNotWritten) {
  dir.Write("corrupt.qel", HandMadePackage("2", {{"5", "good.jpg"}, {"9", "bad.txt__"}},
                                           std::string("fine!") + std::string("\x1F\xFF\xFF\xFF\xFF\x01\x02\x03\x04", 9)));
  dir.MakeFolder("into");
  EXPECT_FALSE(Extract("into", "", "corrupt.qel"));
  // Opening returns false, yet good.jpg, which comes before the bad entry, stays written. The
  // corrupt entry leaves no file.
  EXPECT_EQ(Listing(dir.Path("into")), (std::vector<std::string>{"good.jpg"}));
}

TEST_F(Package, WorkingFolderRegistrationAndRemoval) {
  dir.MakeFolder("src");
  dir.Write("src/identity.tesk", "script");
  dir.Write("src/pic.gif", "gif");
  state.current = {"", "12ABCD3456EFGH78", "", "", ""};
  ASSERT_EQ(Build("src"), package::kBuildDone);

  package::OpenRequest request;
  request.makeWorkingFolder = true;
  request.registerInstance = true;
  ASSERT_TRUE(package::OpenPackage(state, random, dir.Path("out.qel"), request));
  const std::string folder = state.workingFolder;
  // The folder is named after the package id plus "-" and a unique id, sits in the temporary root
  // and ends with "/".
  EXPECT_TRUE(std::regex_match(folder, std::regex(dir.Path("temproot/") + "12ABCD3456EFGH78-[0-9]{2}[A-Z]{4}[0-9]{4}[A-Z]{4}[0-9]{2}/")))
      << folder;
  struct stat info {};
  ASSERT_EQ(::stat(folder.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0700u);
  // Opening changes the current folder into the working folder.
  EXPECT_EQ(fs::current_path().string() + "/", folder);
  // Two instance names are registered, "sem_dedozeved" followed by the package id and then by the
  // family id, and the family id is kept as the running one.
  EXPECT_EQ(registered, (std::vector<std::string>{"sem_dedozeved12ABCD3456EFGH78", "sem_dedozevedfam"}));
  EXPECT_EQ(state.runningFamilyId, "fam");
  EXPECT_EQ(Listing(folder), (std::vector<std::string>{"identity.tesk", "pic.gif"}));

  // A link inside the folder is removed, not followed.
  dir.Write("outside.txt", "must stay");
  fs::create_symlink(dir.Path("outside.txt"), folder + "link");
  // Deleting removes the link, not the file it points to, and moves the current folder out of the
  // deleted folder.
  EXPECT_TRUE(package::DeleteWorkingFolder(state, folder));
  EXPECT_FALSE(fs::exists(folder));
  EXPECT_EQ(dir.Read("outside.txt"), "must stay");
  EXPECT_NE(fs::current_path().string() + "/", folder);
  // Deleting a folder that is already gone still counts as success.
  EXPECT_TRUE(package::DeleteWorkingFolder(state, folder));  // already gone
}

TEST_F(Package, DeleteWorkingFolderStaysInsideTheTemporaryRoot) {
  const std::string root = dir.MakeFolder("temproot");
  dir.MakeFolder("elsewhere");
  dir.Write("elsewhere/file.txt", "x");
  // Outside the root, through a link in the root, and the root itself: refused.
  fs::create_symlink(dir.Path("elsewhere"), root + "link");
  // Each path resolves outside the root or to the root itself, so deletion is refused and the file
  // outside is untouched.
  for (const std::string& folder : {dir.Path("elsewhere/"), root + "link/", root, root + "../elsewhere/"}) {
    EXPECT_FALSE(package::DeleteWorkingFolder(state, folder)) << folder;
    EXPECT_EQ(dir.Read("elsewhere/file.txt"), "x") << folder;
  }
  // A sub-folder keeps the folder (and its files) in place.
  const std::string folder = dir.MakeFolder("temproot/w-1");
  dir.Write("temproot/w-1/a.txt", "a");
  dir.MakeFolder("temproot/w-1/sub");
  dir.Write("temproot/w-1/sub/b.txt", "b");
  // A working folder holding a sub-folder is refused and kept whole, including the files in its
  // sub-folder.
  EXPECT_FALSE(package::DeleteWorkingFolder(state, folder));
  EXPECT_EQ(dir.Read("temproot/w-1/sub/b.txt"), "b");
}

// Sets environment variables for one test and puts them back afterwards.
class ScopedEnvironment {
 public:
  void Set(const char* name, const char* value) {
    const char* old = std::getenv(name);
    // try_emplace keeps the value first seen for a name, so setting the same name twice still
    // restores the value it had before the test.
    saved_.try_emplace(name, old ? std::optional<std::string>(old) : std::nullopt);
    // A null value unsets the variable instead of setting it.
    if (value) ::setenv(name, value, 1);
    else ::unsetenv(name);
  }
  // Every saved name is put back on destruction: set to its old value, or unset if it had none.
  ~ScopedEnvironment() {
    for (const auto& [name, value] : saved_) {
      if (value) ::setenv(name.c_str(), value->c_str(), 1);
      else ::unsetenv(name.c_str());
    }
  }

 private:
  std::map<std::string, std::optional<std::string>> saved_;
};

bool IsPrivateFolderOfMine(const std::string& path) {
  // lstat is used so a link to a folder does not count. The folder must belong to the effective
  // user and have mode exactly 0700.
  struct stat info {};
  return ::lstat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == ::geteuid() &&
         (info.st_mode & 0777) == 0700;
}

// The temporary root is a folder only this user may use: the runtime folder when it
// is private, else a folder of the user's own in TMPDIR, else a fresh one when
// someone else holds that name.
TEST_F(Package, TemporaryRootIsPrivateToTheUser) {
  ScopedEnvironment environment;
  const std::string tmp = dir.MakeFolder("tmp");
  const std::string runtime = dir.MakeFolder("runtime");
  fs::permissions(runtime, fs::perms::owner_all, fs::perm_options::replace);
  const std::string own = tmp + "dedozeved-" + std::to_string(::geteuid());
  environment.Set("TMPDIR", tmp.c_str());

  environment.Set("XDG_RUNTIME_DIR", runtime.c_str());
  // A runtime folder open only to its owner is used, with a "dedozeved" folder made inside it.
  EXPECT_EQ(package::DefaultTempRoot(), runtime + "dedozeved/");
  EXPECT_TRUE(IsPrivateFolderOfMine(runtime + "dedozeved"));
  // A runtime folder others may enter, or a link, is not used.
  fs::permissions(runtime, fs::perms::owner_all | fs::perms::others_exec, fs::perm_options::replace);
  // Once others may enter the runtime folder, the root falls back to "dedozeved-<uid>" in TMPDIR.
  EXPECT_EQ(package::DefaultTempRoot(), own + "/");
  fs::permissions(runtime, fs::perms::owner_all, fs::perm_options::replace);
  fs::create_directory_symlink(runtime, dir.Path("runtime-link"));
  environment.Set("XDG_RUNTIME_DIR", dir.Path("runtime-link").c_str());
  EXPECT_EQ(package::DefaultTempRoot(), own + "/");
  EXPECT_TRUE(IsPrivateFolderOfMine(own));

  // What may be found under the user's name in TMPDIR instead of a private folder.
  environment.Set("XDG_RUNTIME_DIR", nullptr);
  const std::string elsewhere = dir.MakeFolder("elsewhere");
  fs::permissions(elsewhere, fs::perms::owner_all, fs::perm_options::replace);
  const struct {
    const char* what;
    std::function<bool()> plant;  // false: cannot be planted by this user (skipped)
  } planted[] = {
      {"a link to a private folder", [&] { fs::create_directory_symlink(elsewhere, own); return true; }},
      {"a file", [&] { dir.Write("tmp/dedozeved-" + std::to_string(::geteuid()), "x"); return true; }},
      {"a folder others may change", [&] {
         fs::create_directory(own);
         fs::permissions(own, fs::perms::all, fs::perm_options::replace);
         return true;
       }},
      {"a folder of another user", [&] {
         fs::create_directory(own);
         fs::permissions(own, fs::perms::owner_all, fs::perm_options::replace);
         // Giving the folder to another user needs root rights. Without them the case cannot be
         // set up and is skipped.
         return ::geteuid() == 0 && ::chown(own.c_str(), 65534, 65534) == 0;
       }},
  };
  for (const auto& c : planted) {
    std::error_code ignored;
    fs::remove_all(own, ignored);
    if (!c.plant()) continue;
    const std::string root = package::DefaultTempRoot();
    // Whatever is found under the user's name, a fresh folder with a random six-character suffix
    // is made instead.
    EXPECT_TRUE(std::regex_match(root, std::regex(own + "-[A-Za-z0-9]{6}/"))) << c.what << ": " << root;
    EXPECT_TRUE(IsPrivateFolderOfMine(root.substr(0, root.size() - 1))) << c.what;
    EXPECT_EQ(package::DefaultTempRoot(), root) << c.what;  // the same for the whole process
    // The planted link is not followed, so nothing is created in the folder it points to.
    EXPECT_FALSE(fs::exists(elsewhere + "dedozeved")) << c.what;
  }

  // Nowhere to make a private folder: no root at all, and no working folder.
  environment.Set("TMPDIR", dir.Path("missing/deeper").c_str());
  // When TMPDIR cannot hold a private folder, no root is returned, and an empty root cannot be
  // made ready.
  EXPECT_EQ(package::DefaultTempRoot(), "");
  EXPECT_FALSE(package::EnsureTempRoot(""));
}

// A working folder is held by its engine through a lock file beside it; the next
// working folder made removes those whose engine has ended, and nothing else.
TEST_F(Package, WorkingFoldersOfEndedEnginesAreRemoved) {
  dir.MakeFolder("src");
  dir.Write("src/identity.tesk", "script");
  state.current = {"", "12ABCD3456EFGH78", "", "", ""};
  ASSERT_EQ(Build("src"), package::kBuildDone);
  package::OpenRequest request;
  request.makeWorkingFolder = true;

  // An engine that makes its folder, writes a sub-folder into it and waits until killed.
  auto StartEngine = [&](bool release) {
    int ready[2];
    EXPECT_EQ(::pipe(ready), 0);
    pid_t child = ::fork();
    if (child == 0) {
      // The forked child starts with the parent's random state, so each child reseeds with its pid
      // to get a folder name of its own.
      random.Seed(static_cast<uint64_t>(::getpid()));  // each engine names its folder its own way
      bool opened = package::OpenPackage(state, random, dir.Path("out.qel"), request);
      if (opened) fs::create_directories(state.workingFolder + "sub/deeper");
      if (release) package::ReleaseWorkingFolder(state);  // as an engine whose script keeps its folder
      std::string folder = opened ? state.workingFolder : "";
      (void)!::write(ready[1], folder.data(), folder.size());
      ::close(ready[1]);
      ::pause();
      ::_exit(0);
    }
    ::close(ready[1]);
    char buffer[PATH_MAX] = {};
    ssize_t n = ::read(ready[0], buffer, sizeof buffer - 1);
    ::close(ready[0]);
    // A failed or empty read yields an empty path, which the assertions below reject.
    return std::make_pair(child, std::string(buffer, n > 0 ? static_cast<size_t>(n) : 0));
  };
  auto [killed, killedFolder] = StartEngine(false);
  auto [kept, keptFolder] = StartEngine(true);
  auto [running, runningFolder] = StartEngine(false);
  ASSERT_FALSE(killedFolder.empty());
  ASSERT_FALSE(keptFolder.empty());
  ASSERT_FALSE(runningFolder.empty());
  // The first two engines end, while the third keeps running and so keeps holding its lock.
  for (pid_t child : {killed, kept}) {
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
  }
  // An unheld lock beside a link: the link is no working folder and is left.
  dir.MakeFolder("outside");
  dir.Write("outside/keep.txt", "stays");
  fs::create_directory_symlink(dir.Path("outside"), dir.Path("temproot/link-00AAAA0000AAAA00"));
  // An unheld lock is placed beside a link that points outside the root.
  dir.Write("temproot/link-00AAAA0000AAAA00.lock", "");
  EXPECT_TRUE(fs::exists(killedFolder + "sub/deeper"));

  // Making a new working folder removes folders whose lock is no longer held. The released one,
  // the running one and the link are left.
  ASSERT_TRUE(package::OpenPackage(state, random, dir.Path("out.qel"), request));
  const std::string mine = state.workingFolder;
  EXPECT_FALSE(fs::exists(killedFolder));
  EXPECT_FALSE(fs::exists(killedFolder.substr(0, killedFolder.size() - 1) + ".lock"));
  EXPECT_TRUE(fs::exists(keptFolder + "identity.tesk"));
  EXPECT_TRUE(fs::exists(runningFolder + "sub/deeper"));
  EXPECT_EQ(dir.Read("outside/keep.txt"), "stays");
  EXPECT_TRUE(fs::is_symlink(dir.Path("temproot/link-00AAAA0000AAAA00")));

  // This process's own folder: held, and its lock goes with the release.
  const std::string lock = mine.substr(0, mine.size() - 1) + ".lock";
  EXPECT_TRUE(fs::exists(lock));
  EXPECT_TRUE(package::DeleteWorkingFolder(state, mine));
  package::ReleaseWorkingFolder(state);
  EXPECT_FALSE(fs::exists(lock));
  ::kill(running, SIGKILL);
  ::waitpid(running, nullptr, 0);
}

TEST_F(Package, UniqueIdentifiers) {
  const std::string a = package::MakeUniqueId(random), b = package::MakeUniqueId(random);
  // Two digits, four capitals, four digits, four capitals and two digits; two draws in a row must
  // differ.
  const std::regex form("[0-9]{2}[A-Z]{4}[0-9]{4}[A-Z]{4}[0-9]{2}");
  EXPECT_TRUE(std::regex_match(a, form)) << a;
  EXPECT_TRUE(std::regex_match(b, form)) << b;
  EXPECT_NE(a, b);
}

}  // namespace
