// The registry store: hierarchical keys holding named, typed values (text or
// 32-bit integer), under the five root keys scripts name. It lives in SQLite
// databases shared by every engine process of the user:
//   per-user roots (HKEY_CURRENT_USER, HKEY_CLASSES_ROOT): $XDG_CONFIG_HOME (or
//     ~/.config) + /razivoriz/registry.db, WAL journal;
//   machine-wide roots (HKEY_LOCAL_MACHINE, HKEY_USERS, HKEY_CURRENT_CONFIG):
//     /etc/razivoriz/registry.db, writable only by an administrator.
// $RAZIVORIZ_REGISTRY_DIR puts both files (registry.db, machine-registry.db) in one
// folder instead; $RAZIVORIZ_MACHINE_STORE_READONLY=1 makes the machine-wide store
// read-only even for a user who could write it.
//
// Key paths are components joined by "\" (empty components are dropped; "/" is an
// ordinary character of a name); key and value names compare without regard to
// ASCII case and keep the case they were created with. A key exists when it was created; creating a
// key creates its parents. Every operation opens its own connection; changes run
// in immediate transactions, so concurrent engines never lose one another's writes.
#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace platform {

// Numbers as the registry interfaces give them.
enum class RegistryRoot : uint32_t {
  kClassesRoot = 0x80000000,
  kCurrentUser = 0x80000001,
  kLocalMachine = 0x80000002,
  kUsers = 0x80000003,
  kCurrentConfig = 0x80000005,
};

// Value types, with the registry's type numbers.
enum class RegistryType : int {
  kString = 1,  // REG_SZ
  kDword = 4,   // REG_DWORD
};

struct RegistryValue {
  RegistryType type = RegistryType::kString;
  std::string text;     // kString
  uint32_t number = 0;  // kDword
};

struct NamedValue {
  std::string name;
  RegistryValue value;
};

// How an operation ended.
enum class RegistryStatus {
  kOk,
  kMissing,   // the key (or, for values, the value) does not exist
  kRefused,   // the store is read-only for this user
  kFailed,    // the store could not be opened or the database failed
};

class RegistryStore {
 public:
  // Opens the store that holds `root`; never null. A store that cannot be opened
  // answers kFailed to everything.
  static std::unique_ptr<RegistryStore> Open(RegistryRoot root);
  virtual ~RegistryStore() = default;

  // True when writes are possible.
  virtual bool Writable() const = 0;

  virtual bool KeyExists(std::string_view key) = 0;
  // Creates the key and its parents (opening it when it exists): kOk, kRefused, kFailed.
  virtual RegistryStatus CreateKey(std::string_view key) = 0;
  // Deletes the key with all its sub-keys and values: kOk, kMissing, kRefused, kFailed.
  virtual RegistryStatus DeleteKey(std::string_view key) = 0;

  // Reads a value: kOk (value filled), kMissing (key or value absent), kFailed.
  virtual RegistryStatus ReadValue(std::string_view key, std::string_view name, RegistryValue& value) = 0;
  // Writes a value, creating the key when `createKey` is set (else kMissing when
  // the key does not exist): kOk, kMissing, kRefused, kFailed.
  virtual RegistryStatus WriteValue(std::string_view key, std::string_view name, const RegistryValue& value,
                                    bool createKey = true) = 0;
  // Writes several values of one key (made when missing) at once: all or none.
  virtual RegistryStatus WriteValues(std::string_view key, std::span<const NamedValue> values) = 0;
  // Deletes one value: kOk, kMissing, kRefused, kFailed.
  virtual RegistryStatus DeleteValue(std::string_view key, std::string_view name) = 0;
};

// Convenience: a text value, or nothing when missing or not text.
std::optional<std::string> ReadRegistryText(RegistryRoot root, std::string_view key, std::string_view name);

// The database files in use (for messages and tests).
std::string UserStorePath();
std::string MachineStorePath();

}  // namespace platform
