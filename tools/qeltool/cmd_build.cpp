// qeltool build: compiles a folder's scripts and packs the folder into a package.
// identity.lum, _identity.lum and _identity2.lum (those that exist) become
// identity.tesk, _identity.lib and _identity2.lib, each with a line map (.map: the
// source line of every compiled line, one number per line). The work happens in a
// temporary copy of the folder; the folder itself is never changed, and nothing is
// written when a script does not compile. A symbolic link that leads outside the
// folder stops the build (each is named) unless --follow-links asks to pack what
// it points to; a link to a file of the folder itself is packed as that file.
//
// The package's identity comes from the folder's package.ini (Manifest.h): made
// with a fresh identifier on the first build, so later builds keep the identifier
// and the settings saved under it. A folder without a main script is refused;
// every file the package leaves out is named with the reason.
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "Checker.h"
#include "Manifest.h"
#include "Tool.h"
#include "lang/Compiler.h"
#include "lang/Random.h"
#include "lang/Script.h"
#include "package/Package.h"
#include "package/PackageFormat.h"

namespace qeltool {
namespace {

namespace fs = std::filesystem;

constexpr char kName[] = "build";
constexpr size_t kProgressFrom = 200;  // folders with more files show progress

struct BuildOptions {
  std::string folder;
  std::string output;
  std::string familyId;
  std::string packageId;
  std::string shortNote;
  std::string longNote;
  bool includeSources = false;
  bool followLinks = false;
  bool noCheck = false;
};

// Options without a value: the flag and the switch it turns on.
struct SwitchOption {
  const char* flag;
  bool BuildOptions::*field;
};

constexpr SwitchOption kSwitchOptions[] = {
    {"--include-sources", &BuildOptions::includeSources},  // pack the .lum sources too
    {"--follow-links", &BuildOptions::followLinks},        // pack what links outside the folder point to
    {"--no-check", &BuildOptions::noCheck},                // skip the checker's warnings
};

// Options that take a value: the flag, the field it fills, the longest value.
struct ValueOption {
  const char* flag;
  std::string BuildOptions::*field;
  size_t maxLength;
};

constexpr ValueOption kValueOptions[] = {
    {"-o", &BuildOptions::output, 0},
    {"--family", &BuildOptions::familyId, package::kFamilySize},
    {"--id", &BuildOptions::packageId, package::kPackageIdSize},
    {"--note", &BuildOptions::shortNote, package::kShortNoteSize},
    {"--long-note", &BuildOptions::longNote, package::kLongNoteSize},
};

// The scripts a folder may hold: source name, compiled name, line map name.
struct ScriptFile {
  const char* source;
  const char* compiled;
  const char* lineMap;
};

constexpr ScriptFile kScripts[] = {
    {"identity.lum", "identity.tesk", "identity.map"},
    {"_identity.lum", "_identity.lib", "_identity.map"},
    {"_identity2.lum", "_identity2.lib", "_identity2.map"},
};

struct CompiledFile {
  const ScriptFile* script;
  lang::CompiledScript compiled;
};

bool Refuse(std::string& error, std::string message) {
  error = std::move(message);
  return false;
}

bool ParseArguments(const std::vector<std::string>& args, BuildOptions& options, std::string& error) {
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    const SwitchOption* switchOption = nullptr;
    for (const SwitchOption& o : kSwitchOptions)
      if (arg == o.flag) switchOption = &o;
    if (switchOption) {
      options.*(switchOption->field) = true;
      continue;
    }
    const ValueOption* option = nullptr;
    for (const ValueOption& o : kValueOptions)
      if (arg == o.flag) option = &o;
    if (option) {
      if (i + 1 >= args.size()) return Refuse(error, std::string(option->flag) + " needs a value");
      const std::string& value = args[++i];
      if (option->maxLength && value.size() > option->maxLength)
        return Refuse(error, std::string(option->flag) + " takes at most " + std::to_string(option->maxLength) + " characters");
      options.*(option->field) = value;
    } else if (!arg.empty() && arg[0] == '-') {
      return Refuse(error, "unknown option '" + arg + "'");
    } else if (options.folder.empty()) {
      options.folder = arg;
    } else {
      return Refuse(error, "unexpected argument '" + arg + "'");
    }
  }
  if (options.folder.empty()) return Refuse(error, "no folder given (see qeltool build --help)");
  return true;
}

bool ReadText(const fs::path& path, std::string& text) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad();
}

bool WriteText(const fs::path& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(text.data(), static_cast<std::streamsize>(text.size()));
  out.close();
  return static_cast<bool>(out);
}

// Compiles every script the folder holds; prints each bad line. False on any.
bool CompileScripts(const fs::path& folder, std::vector<CompiledFile>& compiled) {
  bool allCompiled = true;
  for (const ScriptFile& script : kScripts) {
    const fs::path source = folder / script.source;
    if (!fs::is_regular_file(source)) continue;
    std::string text;
    if (!ReadText(source, text)) {
      Fail(kName, "cannot read " + source.string());
      allCompiled = false;
      continue;
    }
    CompiledFile file{&script, {}};
    std::vector<lang::CompileDiagnostic> diagnostics;
    if (!lang::CompileSourceText(text, file.compiled, diagnostics)) {
      for (const lang::CompileDiagnostic& d : diagnostics)
        std::fprintf(stderr, "%s:%d: %s (code %d)\n", source.string().c_str(), d.sourceLine,
                     lang::CompileCodeMessage(d.code), d.code);
      allCompiled = false;
      continue;
    }
    compiled.push_back(std::move(file));
  }
  return allCompiled;
}

// True when `path` lies inside `folder` (both absolute and canonical).
bool IsWithin(const fs::path& path, const fs::path& folder) {
  auto [end, ignored] = std::mismatch(folder.begin(), folder.end(), path.begin(), path.end());
  return end == folder.end() && path != folder;
}

// Names every symbolic link of the folder that would pack a file from outside it
// and returns false when there is one: the package would otherwise carry files the
// author never put into the folder. Links to folders are left out like folders.
bool LinksStayInside(const fs::path& folder) {
  std::error_code code;
  const fs::path inside = fs::canonical(folder, code);
  if (code) return true;  // the listing that follows reports an unreadable folder
  bool allInside = true;
  for (const fs::directory_entry& entry : fs::directory_iterator(folder, code)) {
    std::error_code linkCode;
    if (!entry.is_symlink(linkCode) || !entry.is_regular_file(linkCode)) continue;
    const fs::path target = fs::canonical(entry.path(), linkCode);
    if (!linkCode && IsWithin(target, inside)) continue;
    std::fprintf(stderr, "qeltool build: %s is a symbolic link to a file outside the folder (%s)\n",
                 entry.path().string().c_str(), target.string().c_str());
    allInside = false;
  }
  return allInside;
}

void ShowProgress(const char* what, size_t done, size_t total) {
  if (total < kProgressFrom) return;
  if (done == total || done % 50 == 0) std::fprintf(stderr, "\rqeltool build: %s %zu/%zu", what, done, total);
  if (done == total) std::fputc('\n', stderr);
}

bool IsScriptSource(const std::string& name) {
  for (const ScriptFile& script : kScripts)
    if (name == script.source) return true;
  return false;
}

bool EndsInUnderscore(const std::string& name) {
  const size_t n = name.size();
  return (n >= 1 && name[n - 1] == '_') || (n >= 2 && name[n - 2] == '_');
}

// Why a file of the folder stays out of the package, or nullptr when it goes in.
// The rules, in the order the package builder applies them.
const char* LeftOutReason(const fs::directory_entry& entry, bool includeSources) {
  std::error_code code;
  const std::string name = entry.path().filename().string();
  if (entry.is_directory(code)) return "a sub-folder (packages hold the folder's own files only)";
  if (!entry.is_regular_file(code)) return "not a regular file";
  const std::string extension = package::LowerExtension(name);
  if (extension == ".def") return "a .def file (never packed)";
  if (extension == ".lum" && !includeSources && !IsScriptSource(name))
    return "a source script other than identity.lum, _identity.lum and _identity2.lum (give --include-sources to pack it)";
  if (EndsInUnderscore(name)) return "its name ends in \"_\" or in \"_\" and one character";
  if (!package::IsSafeEntryName(name)) return "a package name holds no \"\\\", \"..\" or control character";
  return nullptr;
}

// The files the package takes, in the folder's listing; every other item is named
// on standard error with its reason (the manifest excepted: it is the build's own).
bool ListPackedFiles(const fs::path& folder, bool includeSources, std::vector<fs::path>& files, std::string& error) {
  std::error_code code;
  std::vector<fs::directory_entry> entries;
  for (const fs::directory_entry& entry : fs::directory_iterator(folder, code)) entries.push_back(entry);
  if (code) return Refuse(error, "cannot list " + folder.string() + ": " + code.message());
  std::sort(entries.begin(), entries.end());
  for (const fs::directory_entry& entry : entries) {
    const std::string name = entry.path().filename().string();
    if (name == kManifestName) continue;
    if (const char* reason = LeftOutReason(entry, includeSources)) {
      std::fprintf(stderr, "qeltool build: warning: %s is left out: %s\n", entry.path().string().c_str(), reason);
      continue;
    }
    if (name.size() >= package::kRecordNameField ||
        (!package::IsMediaName(name) && name.size() + 2 >= package::kRecordNameField))
      return Refuse(error, entry.path().string() + ": the name is too long (43 characters at most, 44 for media files)");
    files.push_back(entry.path());
  }
  return true;
}

// Copies the files the package takes into the staging folder.
bool StageFiles(const std::vector<fs::path>& files, const fs::path& staging, std::string& error) {
  std::error_code code;
  for (size_t n = 0; n < files.size(); ++n) {
    if (!fs::copy_file(files[n], staging / files[n].filename(), fs::copy_options::overwrite_existing, code))
      return Refuse(error, "cannot copy " + files[n].string() + ": " + code.message());
    ShowProgress("staging", n + 1, files.size());
  }
  return true;
}

// A folder runs only with a main script, as source or already compiled.
bool HasMainScript(const fs::path& folder) {
  std::error_code code;
  return fs::is_regular_file(folder / kScripts[0].source, code) || fs::is_regular_file(folder / kScripts[0].compiled, code);
}

// Fills the identity of the package from the options, the manifest and, for the
// previous identifier, the package being replaced. Makes the manifest when the
// folder has none (saying so), so the next build keeps the identifier.
bool ResolveIdentity(const fs::path& folder, const BuildOptions& options, lang::Random& random,
                     package::PackageHeader& identity, std::string& error) {
  Manifest manifest;
  bool found = false;
  if (!ReadManifest(folder, manifest, found, error)) {
    error = (folder / error).string();
    return false;
  }
  if (!found) {
    manifest.familyId = options.familyId;
    manifest.packageId = options.packageId.empty() ? package::MakeUniqueId(random) : options.packageId;
    manifest.shortNote = options.shortNote;
    manifest.longNote = options.longNote;
    if (WriteManifest(folder, manifest))
      std::fprintf(stderr, "qeltool build: created %s with the new package identifier %s; keep it with the sources\n",
                   (folder / kManifestName).string().c_str(), manifest.packageId.c_str());
    else
      std::fprintf(stderr, "qeltool build: warning: cannot write %s: the package identifier %s is new on every build\n",
                   (folder / kManifestName).string().c_str(), manifest.packageId.c_str());
  } else if (manifest.packageId.empty() && options.packageId.empty()) {
    return Refuse(error, (folder / kManifestName).string() + " gives no id (a package identifier of up to 16 characters)");
  }
  // The options win over the manifest for this build.
  identity.familyId = options.familyId.empty() ? manifest.familyId : options.familyId;
  identity.packageId = options.packageId.empty() ? manifest.packageId : options.packageId;
  identity.shortNote = options.shortNote.empty() ? manifest.shortNote : options.shortNote;
  identity.longNote = options.longNote.empty() ? manifest.longNote : options.longNote;
  identity.previousPackageId = manifest.previousId;
  package::PackageTable replaced;
  if (identity.previousPackageId.empty() && package::ReadPackageTable(options.output, replaced))
    identity.previousPackageId = replaced.header.packageId;
  return true;
}

bool WriteCompiled(const fs::path& staging, const std::vector<CompiledFile>& compiled, std::string& error) {
  for (const CompiledFile& file : compiled) {
    std::string text = file.compiled.text;
    lang::ComplementBytes(text);
    std::string lineMap;
    for (int line : file.compiled.sourceLines) lineMap += std::to_string(line) + "\n";
    if (!WriteText(staging / file.script->compiled, text) || !WriteText(staging / file.script->lineMap, lineMap))
      return Refuse(error, std::string("cannot write ") + file.script->compiled + " into the staging folder");
  }
  return true;
}

const char* BuildCodeMessage(int code) {
  switch (code) {
    case package::kBuildCannotCreate: return "cannot create the output file";
    case package::kBuildTooManyFiles: return "too many files (a package holds at most 4,999)";
    case package::kBuildCannotRead: return "a file of the folder cannot be read";
    case package::kBuildNameTooLong: return "a file name is too long (43 characters at most, 44 for media files)";
    default: return "the build failed";
  }
}

// A temporary folder removed with its contents when it goes out of scope.
class StagingFolder {
 public:
  StagingFolder() {
    const fs::path pattern = fs::temp_directory_path() / "qeltool-build-XXXXXX";
    std::string name = pattern.string();
    if (::mkdtemp(name.data())) path_ = name;
  }
  ~StagingFolder() {
    std::error_code ignored;
    if (!path_.empty()) fs::remove_all(path_, ignored);
  }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

int RunBuild(const std::vector<std::string>& args) {
  BuildOptions options;
  std::string error;
  if (!ParseArguments(args, options, error)) return Fail(kName, error);
  const fs::path folder = fs::path(options.folder).lexically_normal();
  if (!fs::is_directory(folder)) return Fail(kName, options.folder + " is not a folder");
  if (options.output.empty()) {
    // Beside the folder, named after it (also for "." or a path ending in "/").
    std::error_code ignored;
    const fs::path canonical = fs::weakly_canonical(fs::absolute(folder), ignored);
    if (!canonical.has_filename() || canonical == canonical.root_path())
      return Fail(kName, "give the output file with -o");
    const fs::path output = canonical.parent_path() / (canonical.filename().string() + ".qel");
    options.output = (fs::path(options.folder).is_absolute() ? output : fs::relative(output)).string();
  }

  if (!HasMainScript(folder))
    return Fail(kName, "no main script: " + options.folder + " holds neither identity.lum nor identity.tesk");
  if (!options.followLinks && !LinksStayInside(folder))
    return Fail(kName, "nothing written: remove those links, or give --follow-links to pack what they point to");

  std::vector<CompiledFile> compiled;
  if (!CompileScripts(folder, compiled)) return 1;
  // The checker's findings are warnings: they never change what is built.
  if (!options.noCheck && fs::is_regular_file(folder / kScripts[0].source)) CheckPath(folder, stderr);

  std::vector<fs::path> files;
  if (!ListPackedFiles(folder, options.includeSources, files, error)) return Fail(kName, error);

  lang::Random random;
  random.Seed(static_cast<uint64_t>(std::time(nullptr)) ^ (static_cast<uint64_t>(::getpid()) << 32));
  package::PackageState state;
  if (!ResolveIdentity(folder, options, random, state.current, error)) return Fail(kName, error);

  StagingFolder staging;
  if (staging.path().empty()) return Fail(kName, "cannot make a staging folder");
  if (!StageFiles(files, staging.path(), error) || !WriteCompiled(staging.path(), compiled, error))
    return Fail(kName, error);
  state.buildProgress = [](size_t done, size_t total) { ShowProgress("packing", done, total); };

  const int code = package::BuildPackage(state, staging.path().string(), options.output, "",
                                         options.includeSources, state.current.familyId);
  if (code != package::kBuildDone)
    return Fail(kName, std::string(BuildCodeMessage(code)) + " (code " + std::to_string(code) + ")");

  package::PackageTable table;
  package::ReadPackageTable(options.output, table);
  std::printf("%s: package %s, %zu entries, %ju bytes\n", options.output.c_str(), table.header.packageId.c_str(),
              table.entries.size(), static_cast<uintmax_t>(fs::file_size(options.output)));
  return 0;
}

const ToolRegistration kRegistration(
    {kName,
     "DIR [-o FILE.qel] [--family ID] [--id ID] [--note TEXT] [--long-note TEXT] [--include-sources] [--follow-links] [--no-check]",
     "compile a folder's scripts and pack the folder into a package (DIR.qel by default); the identity comes from DIR/package.ini, made on the first build", RunBuild});

}  // namespace
}  // namespace qeltool
