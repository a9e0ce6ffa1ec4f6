// Seed values of a fresh registry store (see RegistrySeed.h). Shell folders map to
// their XDG counterparts:
//   Desktop, Personal, My Music, My Pictures, My Video, Templates  the XDG user dirs
//   Start Menu, Programs     $XDG_DATA_HOME/applications (menu entries live there)
//   Startup                  $XDG_CONFIG_HOME/autostart
//   AppData                  $XDG_CONFIG_HOME;   Local AppData  $XDG_DATA_HOME
//   Cache                    $XDG_CACHE_HOME;    Fonts          $XDG_DATA_HOME/fonts
//   Favorites, Recent, Cookies, History, SendTo   $XDG_DATA_HOME/razivoriz/<name>
// and ProgramFilesDir (HKEY_LOCAL_MACHINE) to /opt.
#include "platform/RegistrySeed.h"

#include <cstdlib>
#include <fstream>

namespace platform {

namespace {

constexpr size_t kMaxUserDirsBytes = 64 * 1024;

std::string Env(const char* name) {
  const char* value = std::getenv(name);
  return value ? std::string(value) : std::string();
}

std::string Home() {
  std::string home = Env("HOME");
  while (home.size() > 1 && home.back() == '/') home.pop_back();
  return home.empty() ? std::string("/") : home;
}

// An XDG base folder: the variable when it holds an absolute path, else the default under home.
std::string BaseDir(const char* variable, const char* underHome) {
  std::string value = Env(variable);
  if (value.empty() || value[0] != '/') return Home() + "/" + underHome;
  while (value.size() > 1 && value.back() == '/') value.pop_back();
  return value;
}

// The value of one line XDG_NAME_DIR="..." of user-dirs.dirs: "$HOME/x" or an absolute path.
bool ParseUserDirLine(const std::string& line, const std::string& variable, std::string& folder) {
  size_t start = line.find_first_not_of(" \t");
  if (start == std::string::npos || line.compare(start, variable.size(), variable) != 0) return false;
  size_t equals = start + variable.size();
  if (equals >= line.size() || line[equals] != '=') return false;
  std::string value = line.substr(equals + 1);
  if (value.size() >= 2 && value.front() == '"') {
    size_t close = value.find('"', 1);
    if (close == std::string::npos) return false;
    value = value.substr(1, close - 1);
  }
  std::string resolved;
  if (value.rfind("$HOME", 0) == 0) {
    resolved = Home() + value.substr(5);
  } else if (!value.empty() && value[0] == '/') {
    resolved = value;
  } else {
    return false;
  }
  while (resolved.size() > 1 && resolved.back() == '/') resolved.pop_back();
  folder = resolved;
  return true;
}

}  // namespace

std::string XdgUserDir(const std::string& name, const std::string& fallback) {
  std::ifstream file(BaseDir("XDG_CONFIG_HOME", ".config") + "/user-dirs.dirs");
  std::string variable = "XDG_" + name + "_DIR";
  std::string line, folder;
  size_t read = 0;
  while (file && read < kMaxUserDirsBytes && std::getline(file, line)) {
    read += line.size() + 1;
    ParseUserDirLine(line, variable, folder);  // the last assignment counts
  }
  return folder.empty() ? Home() + "/" + fallback : folder;
}

std::vector<SeedValue> SeedValues(bool machine) {
  if (machine) return {{RegistryRoot::kLocalMachine, kCurrentVersionKey, "ProgramFilesDir", "/opt"}};
  const std::string config = BaseDir("XDG_CONFIG_HOME", ".config");
  const std::string data = BaseDir("XDG_DATA_HOME", ".local/share");
  const std::string own = data + "/razivoriz";
  const std::pair<const char*, std::string> folders[] = {
      {"Desktop", XdgUserDir("DESKTOP", "Desktop")},
      {"Personal", XdgUserDir("DOCUMENTS", "Documents")},
      {"My Music", XdgUserDir("MUSIC", "Music")},
      {"My Pictures", XdgUserDir("PICTURES", "Pictures")},
      {"My Video", XdgUserDir("VIDEOS", "Videos")},
      {"Templates", XdgUserDir("TEMPLATES", "Templates")},
      {"Start Menu", data + "/applications"},
      {"Programs", data + "/applications"},
      {"Startup", config + "/autostart"},
      {"AppData", config},
      {"Local AppData", data},
      {"Cache", BaseDir("XDG_CACHE_HOME", ".cache")},
      {"Fonts", data + "/fonts"},
      {"Favorites", own + "/Favorites"},
      {"Recent", own + "/Recent"},
      {"Cookies", own + "/Cookies"},
      {"History", own + "/History"},
      {"SendTo", own + "/SendTo"},
  };
  std::vector<SeedValue> seeds;
  for (const auto& [name, folder] : folders) seeds.push_back({RegistryRoot::kCurrentUser, kShellFoldersKey, name, folder});
  return seeds;
}

}  // namespace platform
