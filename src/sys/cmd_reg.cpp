// The reg command: the running package's settings ("load", "save", in its own
// section or in "[Shared]") and raw access to keys and text values under the five
// root keys ("read", "write", "createkey", "deletekey", "deletevalue"). Every
// statement opens the store afresh; nothing is cached.
//
// Failures of the store itself abandon the statement as an exception would: the
// message becomes the last error and "exception" is raised (queued, window 0).
#include <memory>
#include <string>

#include "lang/CommandTable.h"
#include "lang/Engine.h"
#include "lang/Interpreter.h"
#include "lang/Params.h"
#include "package/Package.h"
#include "platform/RegistryStore.h"
#include "sys/SettingsCommands.h"

namespace sys {

using lang::Engine;
using lang::Result;
using platform::RegistryRoot;
using platform::RegistryStatus;
using platform::RegistryStore;
using platform::RegistryValue;

namespace {

constexpr char kSettingsRoot[] = "Software\\dedozeved\\";
constexpr char kSharedSection[] = "[Shared]";

// Abandons the statement with `message` as an exception that reached the loop.
Result RaiseException(Engine& e, const std::string& message) {
  lang::RaiseScriptException(e, message);
  return std::nullopt;
}

struct RootWord {
  std::string_view word;
  RegistryRoot root;
};

constexpr RootWord kRoots[] = {
    {"classes_root", RegistryRoot::kClassesRoot},   {"current_user", RegistryRoot::kCurrentUser},
    {"local_machine", RegistryRoot::kLocalMachine}, {"users", RegistryRoot::kUsers},
    {"current_config", RegistryRoot::kCurrentConfig},
};

// Word 3 names the root; any other word leaves HKEY_CURRENT_USER.
RegistryRoot RootOf(Engine& e) {
  for (const RootWord& row : kRoots)
    if (e.record.word(3) == row.word) return row.root;
  return RegistryRoot::kCurrentUser;
}

// The settings key of "load" and "save" (relative to HKEY_CURRENT_USER).
std::string SettingsKey(Engine& e) {
  std::string section;
  if (e.record.word(3) == "shared") {
    section = kSharedSection;
  } else {
    const package::PackageState& packages = package::State(e);
    section = packages.runningFamilyId;
    if (!packages.current.packageId.empty()) section += "\\" + packages.current.packageId;
  }
  if (Given(e, 1)) section += "\\" + Param(e, 1);
  return kSettingsRoot + section + "\\";
}

// Reads p2 as text from an opened key: the text, p3 when it is missing, or the
// exception for a value that is not text or cannot be read.
Result ReadText(Engine& e, RegistryStore& store, const std::string& key) {
  RegistryValue value;
  switch (store.ReadValue(key, Param(e, 2), value)) {
    case RegistryStatus::kOk:
      if (value.type != platform::RegistryType::kString)
        return RaiseException(e, "Invalid data type for '" + Param(e, 2) + "'");
      return value.text;
    case RegistryStatus::kMissing:
      return Param(e, 3);
    default:
      return RaiseException(e, "Failed to get data for '" + Param(e, 2) + "'");
  }
}

// Writes p3 as the text value p2 into an opened key (made when missing): "1", or the exception.
Result WriteText(Engine& e, RegistryStore& store, const std::string& key) {
  RegistryValue value;
  value.text = Param(e, 3);
  if (store.WriteValue(key, Param(e, 2), value) != RegistryStatus::kOk)
    return RaiseException(e, "Failed to set data for '" + Param(e, 2) + "'");
  return std::string("1");
}

// Opens key p1 for a raw sub-command, creating it when missing; false when it can
// be neither found nor made. `forWriting` also needs a store this user may change.
bool OpenKey(RegistryStore& store, const std::string& key, bool forWriting) {
  if (forWriting && !store.Writable()) return false;
  return store.KeyExists(key) || store.CreateKey(key) == RegistryStatus::kOk;
}

Result Load(Engine& e) {
  std::string key = SettingsKey(e);
  std::unique_ptr<RegistryStore> store = RegistryStore::Open(RegistryRoot::kCurrentUser);
  if (!store->KeyExists(key)) return Param(e, 3);
  return ReadText(e, *store, key);
}

Result Save(Engine& e) {
  std::string key = SettingsKey(e);
  std::unique_ptr<RegistryStore> store = RegistryStore::Open(RegistryRoot::kCurrentUser);
  if (!OpenKey(*store, key, true)) return std::nullopt;
  Result written = WriteText(e, *store, key);
  return written ? Result(std::string()) : written;
}

// Reading needs no right to write: an existing key is read even in a store this
// user cannot change; a missing key is made when the store allows it.
Result Read(Engine& e) {
  std::unique_ptr<RegistryStore> store = RegistryStore::Open(RootOf(e));
  if (!OpenKey(*store, Param(e, 1), false)) return Param(e, 3);
  return ReadText(e, *store, Param(e, 1));
}

Result Write(Engine& e) {
  std::unique_ptr<RegistryStore> store = RegistryStore::Open(RootOf(e));
  if (!OpenKey(*store, Param(e, 1), true)) return std::string("0");
  return WriteText(e, *store, Param(e, 1));
}

Result CreateKey(Engine& e) {
  std::unique_ptr<RegistryStore> store = RegistryStore::Open(RootOf(e));
  if (store->CreateKey(Param(e, 1)) != RegistryStatus::kOk)
    return RaiseException(e, "Failed to create key " + Param(e, 1));
  return std::string("1");
}

Result DeleteKey(Engine& e) {
  std::unique_ptr<RegistryStore> store = RegistryStore::Open(RootOf(e));
  return std::string(store->DeleteKey(Param(e, 1)) == RegistryStatus::kOk ? "1" : "0");
}

Result DeleteValue(Engine& e) {
  std::unique_ptr<RegistryStore> store = RegistryStore::Open(RootOf(e));
  if (!OpenKey(*store, Param(e, 1), true)) return std::string("0");
  return std::string(store->DeleteValue(Param(e, 1), Param(e, 2)) == RegistryStatus::kOk ? "1" : "0");
}

constexpr lang::SubCommand kRegWords[] = {
    {"load", Load},           {"save", Save},           {"read", Read},
    {"write", Write},         {"createkey", CreateKey}, {"deletekey", DeleteKey},
    {"deletevalue", DeleteValue},
};

Result RegCommand(Engine& e) { return lang::DispatchSubCommand(e, kRegWords, 2); }

}  // namespace

void OpenReg(lang::Engine& engine) { engine.commands.Add("reg", RegCommand); }

}  // namespace sys
