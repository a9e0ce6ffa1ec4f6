// The installed-programs entry (see UninstallEntry.h).
#include "sys/UninstallEntry.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>

#include "lang/CommandTable.h"
#include "lang/Params.h"
#include "platform/RegistryStore.h"
#include "sys/DesktopEntry.h"

namespace sys {

using platform::RegistryRoot;
using platform::RegistryStatus;
using platform::RegistryStore;

namespace {

// The loop in UninstallDesktopFile stops once the cleaned name reaches this many bytes.
constexpr size_t kMaxFileNameBytes = 120;

// XDG_DATA_HOME counts only when it starts with "/"; otherwise HOME + "/.local/share" is used, and
// an unset HOME gives "/.local/share". Trailing slashes are trimmed, so "/data//" becomes
// "/data/applications".
std::string ApplicationsFolder() {
  const char* data = std::getenv("XDG_DATA_HOME");
  std::string base;
  if (data && data[0] == '/') {
    base = data;
  } else {
    const char* home = std::getenv("HOME");
    base = std::string(home ? home : "") + "/.local/share";
  }
  while (base.size() > 1 && base.back() == '/') base.pop_back();
  return base + "/applications";
}

// Parents are made first by recursing on the text before the last slash; the recursion stops at a
// path whose only slash is at position 0. An existing path succeeds only when it is a folder, and
// EEXIST covers a folder created between the stat and the mkdir. For "/a/b" with neither present,
// "/a" is made and then "/a/b".
bool MakeFolders(const std::string& folder) {
  struct stat info {};
  if (folder.empty() || ::stat(folder.c_str(), &info) == 0) return !folder.empty() && S_ISDIR(info.st_mode);
  size_t slash = folder.rfind('/');
  if (slash != std::string::npos && slash > 0 && !MakeFolders(folder.substr(0, slash))) return false;
  return ::mkdir(folder.c_str(), 0755) == 0 || errno == EEXIST;
}

// Writes the menu entry whole or not at all (a temporary file renamed over it).
void WriteDesktopEntry(const UninstallFields& fields) {
  if (fields.command.empty()) return;  // an entry without a command runs nothing
  std::string folder = ApplicationsFolder();
  if (!MakeFolders(folder)) return;
  std::string path = UninstallDesktopFile(fields.name);
  // The process id keeps two engines that write the same entry from sharing one temporary file.
  std::string temporary = path + ".tmp-" + std::to_string(::getpid());
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out << "[Desktop Entry]\nType=Application\nName=Uninstall " << DesktopEntryValue(fields.name) << "\n";
    out << "Exec=" << DesktopEntryValue(fields.command, true) << "\n";
    if (!fields.location.empty()) out << "Path=" << DesktopEntryValue(fields.location) << "\n";
    if (!fields.publisher.empty()) out << "Comment=" << DesktopEntryValue(fields.publisher) << "\n";
    if (!fields.link.empty()) out << "X-Razivoriz-HelpLink=" << DesktopEntryValue(fields.link) << "\n";
    if (!fields.icon.empty()) out << "Icon=" << DesktopEntryValue(fields.icon) << "\n";
    out << "Categories=Settings;\nTerminal=false\n";
    out.flush();
    // The stream is checked after the flush, so a failed open or write removes the partial file
    // and leaves the old entry in place.
    if (!out) {
      ::unlink(temporary.c_str());
      return;
    }
  }
  // The rename replaces the old entry in one step; if it fails, the temporary file is removed and
  // the old entry stays.
  if (::rename(temporary.c_str(), path.c_str()) != 0) ::unlink(temporary.c_str());
}

}  // namespace

std::string UninstallDesktopFile(const std::string& name) {
  std::string safe;
  // Each non-plain byte becomes "_", so "My App!" gives "My_App_", and a multi-byte UTF-8 letter
  // gives one "_" per byte. Different names can therefore share one file.
  for (char c : name) {
    bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
                 c == '_' || c == '-';
    safe.push_back(plain ? c : '_');
    if (safe.size() >= kMaxFileNameBytes) break;
  }
  return ApplicationsFolder() + "/dedozeved-uninstall-" + safe + ".desktop";
}

void CreateUninstallEntry(const UninstallFields& fields) {
  if (fields.name.empty()) return;
  // The menu file is written before the registry is touched, so it stays even when the store
  // refuses the key below.
  WriteDesktopEntry(fields);
  std::unique_ptr<RegistryStore> store = RegistryStore::Open(RegistryRoot::kLocalMachine);
  if (store->CreateKey(kUninstallKey) != RegistryStatus::kOk) return;
  std::string key = std::string(kUninstallKey) + "\\" + fields.name;
  std::vector<platform::NamedValue> values;
  // The link field fills two values, HelpLink and URLInfoAbout.
  const std::pair<const char*, const std::string*> rows[] = {
      {"DisplayName", &fields.name},     {"UninstallString", &fields.command}, {"InstallLocation", &fields.location},
      {"Publisher", &fields.publisher},  {"HelpLink", &fields.link},           {"URLInfoAbout", &fields.link},
      {"DisplayIcon", &fields.icon},
  };
  for (const auto& [valueName, text] : rows) {
    if (text->empty()) continue;
    platform::NamedValue value;
    value.name = valueName;
    value.value.text = *text;
    values.push_back(std::move(value));
  }
  store->WriteValues(key, values);
}

void RemoveUninstallEntry(const std::string& name) {
  if (name.empty()) return;
  ::unlink(UninstallDesktopFile(name).c_str());
  RegistryStore::Open(RegistryRoot::kLocalMachine)->DeleteKey(std::string(kUninstallKey) + "\\" + name);
}

namespace {

lang::Result Create(lang::Engine& e) {
  // Parameters 1 to 6 fill name, command, location, publisher, link and icon, in the order
  // UninstallFields declares them.
  CreateUninstallEntry({lang::Param(e, 1), lang::Param(e, 2), lang::Param(e, 3), lang::Param(e, 4),
                        lang::Param(e, 5), lang::Param(e, 6)});
  return std::nullopt;
}

lang::Result Remove(lang::Engine& e) {
  RemoveUninstallEntry(lang::Param(e, 1));
  return std::nullopt;
}

constexpr lang::SubCommand kUninstallWords[] = {
    {"create", Create},
    {"remove", Remove},
};

}  // namespace

lang::Result AppUninstall(lang::Engine& engine) { return lang::DispatchSubCommand(engine, kUninstallWords, 3); }

}  // namespace sys
