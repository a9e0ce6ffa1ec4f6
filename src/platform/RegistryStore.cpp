// The registry store on SQLite (see RegistryStore.h).
//
// Layout of a store file (schema version 1, PRAGMA user_version):
//   keys(root, fold, path)   one row per key; path is the key's components joined by
//                            "\" as first created, fold the same in ASCII lower case;
//                            the root key itself (empty path) always exists.
//   vals(root, key_fold, fold, name, type, data)
//                            one row per value; type 1 (text, data a blob) or 4
//                            (32-bit integer, data an integer).
// Invariant: every key's parents have rows too, and every value's key has a row.
// Sub-keys of K are the rows whose fold lies in [K + "\", K + "]"), "]" being the
// byte after "\".
#include "platform/RegistryStore.h"

#include <sqlite3.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <fcntl.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <vector>

#include "lang/TextOps.h"
#include "platform/RegistrySeed.h"

namespace platform {

namespace {

constexpr int kSchemaVersion = 1;
constexpr int kBusyTimeoutMs = 10000;

bool IsMachineRoot(RegistryRoot root) {
  return root == RegistryRoot::kLocalMachine || root == RegistryRoot::kUsers ||
         root == RegistryRoot::kCurrentConfig;
}

std::string EnvText(const char* name) {
  const char* value = std::getenv(name);
  return value ? std::string(value) : std::string();
}

std::string WithoutSlash(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

std::string FolderOf(const std::string& path) {
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string(".") : path.substr(0, slash == 0 ? 1 : slash);
}

bool FileExists(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0;
}

// mkdir -p with the given mode for the folders it makes.
bool MakeFolders(const std::string& folder, mode_t mode) {
  if (folder.empty()) return false;
  struct stat info {};
  if (::stat(folder.c_str(), &info) == 0) return S_ISDIR(info.st_mode);
  std::string parent = FolderOf(folder);
  if (parent != folder && !MakeFolders(parent, mode)) return false;
  return ::mkdir(folder.c_str(), mode) == 0 || errno == EEXIST;
}

// Components joined by "\", empty ones dropped. A "/" is part of a name, as in
// the registry scripts were written for.
std::string NormalKey(std::string_view key) {
  std::string out;
  size_t start = 0;
  for (size_t i = 0; i <= key.size(); ++i) {
    if (i < key.size() && key[i] != '\\') continue;
    if (i > start) {
      if (!out.empty()) out.push_back('\\');
      out.append(key.substr(start, i - start));
    }
    start = i + 1;
  }
  return out;
}

// One prepared statement, finalized on scope exit. Texts are bound as blobs so that
// bytes are kept exactly whatever their encoding.
class Statement {
 public:
  Statement(sqlite3* db, const char* sql) { rc_ = sqlite3_prepare_v2(db, sql, -1, &stmt_, nullptr); }
  ~Statement() { sqlite3_finalize(stmt_); }
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;

  bool ok() const { return rc_ == SQLITE_OK && stmt_; }
  int prepareCode() const { return rc_; }
  Statement& Bind(int n, std::string_view text) {
    if (stmt_) sqlite3_bind_blob(stmt_, n, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
    return *this;
  }
  Statement& Bind(int n, int64_t number) {
    if (stmt_) sqlite3_bind_int64(stmt_, n, number);
    return *this;
  }
  int Step() { return stmt_ ? sqlite3_step(stmt_) : rc_; }
  std::string Text(int column) {
    const void* data = sqlite3_column_blob(stmt_, column);
    int size = sqlite3_column_bytes(stmt_, column);
    return data ? std::string(static_cast<const char*>(data), static_cast<size_t>(size)) : std::string();
  }
  int64_t Number(int column) { return sqlite3_column_int64(stmt_, column); }

 private:
  sqlite3_stmt* stmt_ = nullptr;
  int rc_ = SQLITE_ERROR;
};

bool Exec(sqlite3* db, const char* sql) { return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK; }

bool IsDamage(int code) { return (code & 0xFF) == SQLITE_CORRUPT || (code & 0xFF) == SQLITE_NOTADB; }

// An immediate transaction rolled back unless committed.
class Transaction {
 public:
  explicit Transaction(sqlite3* db) : db_(db) { open_ = Exec(db_, "BEGIN IMMEDIATE"); }
  ~Transaction() {
    if (open_) Exec(db_, "ROLLBACK");
  }
  bool open() const { return open_; }
  bool Commit() {
    if (!open_) return false;
    open_ = false;
    if (Exec(db_, "COMMIT")) return true;
    Exec(db_, "ROLLBACK");
    return false;
  }

 private:
  sqlite3* db_;
  bool open_ = false;
};

constexpr char kSchema[] =
    "CREATE TABLE IF NOT EXISTS keys(root INTEGER NOT NULL, fold BLOB NOT NULL, path BLOB NOT NULL,"
    " PRIMARY KEY(root, fold)) WITHOUT ROWID;"
    "CREATE TABLE IF NOT EXISTS vals(root INTEGER NOT NULL, key_fold BLOB NOT NULL, fold BLOB NOT NULL,"
    " name BLOB NOT NULL, type INTEGER NOT NULL, data, PRIMARY KEY(root, key_fold, fold)) WITHOUT ROWID;";

class SqliteRegistryStore : public RegistryStore {
 public:
  SqliteRegistryStore(RegistryRoot root, sqlite3* db, bool writable)
      : root_(static_cast<int64_t>(root)), db_(db), writable_(writable) {}
  ~SqliteRegistryStore() override { sqlite3_close_v2(db_); }

  bool Writable() const override { return db_ && writable_; }

  bool KeyExists(std::string_view key) override {
    if (!db_) return false;
    return Exists(lang::AsciiLower(NormalKey(key))) == RegistryStatus::kOk;
  }

  RegistryStatus CreateKey(std::string_view key) override {
    if (!db_) return RegistryStatus::kFailed;
    if (!writable_) return RegistryStatus::kRefused;
    Transaction transaction(db_);
    if (!transaction.open() || !InsertKeyChain(NormalKey(key))) return RegistryStatus::kFailed;
    return transaction.Commit() ? RegistryStatus::kOk : RegistryStatus::kFailed;
  }

  RegistryStatus DeleteKey(std::string_view key) override {
    if (!db_) return RegistryStatus::kFailed;
    if (!writable_) return RegistryStatus::kRefused;
    std::string fold = lang::AsciiLower(NormalKey(key));
    if (fold.empty()) return RegistryStatus::kRefused;  // a root key is never deleted
    Transaction transaction(db_);
    if (!transaction.open()) return RegistryStatus::kFailed;
    RegistryStatus exists = Exists(fold);
    if (exists != RegistryStatus::kOk) return exists;
    std::string low = fold + "\\", high = fold + "]";
    Statement values(db_, "DELETE FROM vals WHERE root=?1 AND (key_fold=?2 OR (key_fold>=?3 AND key_fold<?4))");
    Statement keys(db_, "DELETE FROM keys WHERE root=?1 AND (fold=?2 OR (fold>=?3 AND fold<?4))");
    if (values.Bind(1, root_).Bind(2, fold).Bind(3, low).Bind(4, high).Step() != SQLITE_DONE ||
        keys.Bind(1, root_).Bind(2, fold).Bind(3, low).Bind(4, high).Step() != SQLITE_DONE)
      return RegistryStatus::kFailed;
    return transaction.Commit() ? RegistryStatus::kOk : RegistryStatus::kFailed;
  }

  RegistryStatus ReadValue(std::string_view key, std::string_view name, RegistryValue& value) override {
    if (!db_) return RegistryStatus::kFailed;
    Statement read(db_, "SELECT type, data FROM vals WHERE root=?1 AND key_fold=?2 AND fold=?3");
    if (!read.ok()) return RegistryStatus::kFailed;
    int rc = read.Bind(1, root_).Bind(2, lang::AsciiLower(NormalKey(key))).Bind(3, lang::AsciiLower(name)).Step();
    if (rc == SQLITE_DONE) return RegistryStatus::kMissing;
    if (rc != SQLITE_ROW) return RegistryStatus::kFailed;
    int64_t type = read.Number(0);
    if (type == static_cast<int>(RegistryType::kDword)) {
      value.type = RegistryType::kDword;
      value.number = static_cast<uint32_t>(read.Number(1));
      value.text.clear();
    } else if (type == static_cast<int>(RegistryType::kString)) {
      value.type = RegistryType::kString;
      value.text = read.Text(1);
      value.number = 0;
    } else {
      return RegistryStatus::kFailed;
    }
    return RegistryStatus::kOk;
  }

  RegistryStatus WriteValue(std::string_view key, std::string_view name, const RegistryValue& value,
                            bool createKey) override {
    NamedValue one{std::string(name), value};
    return Write(key, std::span<const NamedValue>(&one, 1), createKey);
  }

  RegistryStatus WriteValues(std::string_view key, std::span<const NamedValue> values) override {
    return Write(key, values, true);
  }

  RegistryStatus DeleteValue(std::string_view key, std::string_view name) override {
    if (!db_) return RegistryStatus::kFailed;
    if (!writable_) return RegistryStatus::kRefused;
    Statement erase(db_, "DELETE FROM vals WHERE root=?1 AND key_fold=?2 AND fold=?3");
    if (erase.Bind(1, root_).Bind(2, lang::AsciiLower(NormalKey(key))).Bind(3, lang::AsciiLower(name)).Step() != SQLITE_DONE)
      return RegistryStatus::kFailed;
    return sqlite3_changes(db_) > 0 ? RegistryStatus::kOk : RegistryStatus::kMissing;
  }

 private:
  RegistryStatus Write(std::string_view key, std::span<const NamedValue> values, bool createKey) {
    if (!db_) return RegistryStatus::kFailed;
    if (!writable_) return RegistryStatus::kRefused;
    std::string path = NormalKey(key);
    Transaction transaction(db_);
    if (!transaction.open()) return RegistryStatus::kFailed;
    if (createKey) {
      if (!InsertKeyChain(path)) return RegistryStatus::kFailed;
    } else {
      RegistryStatus exists = Exists(lang::AsciiLower(path));
      if (exists != RegistryStatus::kOk) return exists;
    }
    for (const NamedValue& named : values) {
      Statement write(db_,
                      "INSERT INTO vals(root, key_fold, fold, name, type, data) VALUES(?1, ?2, ?3, ?4, ?5, ?6)"
                      " ON CONFLICT(root, key_fold, fold) DO UPDATE SET type=excluded.type, data=excluded.data");
      write.Bind(1, root_).Bind(2, lang::AsciiLower(path)).Bind(3, lang::AsciiLower(named.name)).Bind(4, named.name);
      write.Bind(5, static_cast<int64_t>(named.value.type));
      if (named.value.type == RegistryType::kDword)
        write.Bind(6, static_cast<int64_t>(named.value.number));
      else
        write.Bind(6, named.value.text);
      if (write.Step() != SQLITE_DONE) return RegistryStatus::kFailed;
    }
    return transaction.Commit() ? RegistryStatus::kOk : RegistryStatus::kFailed;
  }

  RegistryStatus Exists(const std::string& fold) {
    if (fold.empty()) return RegistryStatus::kOk;
    Statement find(db_, "SELECT 1 FROM keys WHERE root=?1 AND fold=?2");
    int rc = find.Bind(1, root_).Bind(2, fold).Step();
    if (rc == SQLITE_ROW) return RegistryStatus::kOk;
    return rc == SQLITE_DONE ? RegistryStatus::kMissing : RegistryStatus::kFailed;
  }

  // Inserts the key and each parent that is missing; inside a transaction.
  bool InsertKeyChain(const std::string& path) {
    for (size_t end = 1; end <= path.size(); ++end) {
      if (end < path.size() && path[end] != '\\') continue;
      std::string prefix = path.substr(0, end);
      Statement one(db_, "INSERT OR IGNORE INTO keys(root, fold, path) VALUES(?1, ?2, ?3)");
      if (one.Bind(1, root_).Bind(2, lang::AsciiLower(prefix)).Bind(3, prefix).Step() != SQLITE_DONE) return false;
    }
    return true;
  }

  int64_t root_;
  sqlite3* db_;
  bool writable_;
};

// ---- Opening, creating and repairing store files ----

void ConfigureConnection(sqlite3* db) {
  sqlite3_busy_timeout(db, kBusyTimeoutMs);
  sqlite3_extended_result_codes(db, 1);
}

// The schema version, or -1 with the SQLite code in `code`.
int SchemaVersion(sqlite3* db, int& code) {
  Statement version(db, "PRAGMA user_version");
  if (!version.ok()) {
    code = version.prepareCode();
    return -1;
  }
  code = version.Step();
  if (code != SQLITE_ROW) return -1;
  code = SQLITE_OK;
  // Reading the schema also proves the file is a database.
  Statement schema(db, "SELECT count(*) FROM sqlite_master");
  if (!schema.ok() || schema.Step() != SQLITE_ROW) {
    code = schema.ok() ? SQLITE_CORRUPT : schema.prepareCode();
    return -1;
  }
  return static_cast<int>(version.Number(0));
}

// Creates the tables and seeds the well-known keys when the file is new. The
// version is checked again inside the transaction: another engine may have done it.
bool Initialize(sqlite3* db, bool machine, int& code) {
  int version = SchemaVersion(db, code);
  if (version < 0) return false;
  if (version >= kSchemaVersion) return true;
  // Readers of the machine-wide store may not be able to write beside it, which
  // WAL needs; it keeps the rollback journal. The per-user store uses WAL.
  Exec(db, machine ? "PRAGMA journal_mode=DELETE" : "PRAGMA journal_mode=WAL");
  Transaction transaction(db);
  if (!transaction.open()) {
    code = sqlite3_extended_errcode(db);
    return false;
  }
  version = SchemaVersion(db, code);
  if (version < 0) return false;
  if (version >= kSchemaVersion) return true;
  if (!Exec(db, kSchema)) {
    code = sqlite3_extended_errcode(db);
    return false;
  }
  for (const SeedValue& seed : SeedValues(machine)) {
    std::string path = NormalKey(seed.key);
    for (size_t end = 1; end <= path.size(); ++end) {
      if (end < path.size() && path[end] != '\\') continue;
      std::string prefix = path.substr(0, end);
      Statement key(db, "INSERT OR IGNORE INTO keys(root, fold, path) VALUES(?1, ?2, ?3)");
      key.Bind(1, static_cast<int64_t>(seed.root)).Bind(2, lang::AsciiLower(prefix)).Bind(3, prefix).Step();
    }
    Statement value(db, "INSERT OR IGNORE INTO vals(root, key_fold, fold, name, type, data)"
                        " VALUES(?1, ?2, ?3, ?4, 1, ?5)");
    value.Bind(1, static_cast<int64_t>(seed.root)).Bind(2, lang::AsciiLower(path)).Bind(3, lang::AsciiLower(seed.name));
    if (value.Bind(4, seed.name).Bind(5, seed.text).Step() != SQLITE_DONE) {
      code = sqlite3_extended_errcode(db);
      return false;
    }
  }
  if (!Exec(db, "PRAGMA user_version=1")) {
    code = sqlite3_extended_errcode(db);
    return false;
  }
  if (!transaction.Commit()) {
    code = sqlite3_extended_errcode(db);
    return false;
  }
  return true;
}

sqlite3* OpenFile(const std::string& path, int flags) {
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(path.c_str(), &db, flags | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK) {
    sqlite3_close_v2(db);
    return nullptr;
  }
  ConfigureConnection(db);
  return db;
}

// A store held in memory with only the seeded keys, for a machine-wide store that
// does not exist and cannot be made: the well-known look-ups still answer.
sqlite3* SeededMemoryStore(bool machine) {
  sqlite3* db = OpenFile(":memory:", SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
  int code = SQLITE_OK;
  if (db && !Initialize(db, machine, code)) {
    sqlite3_close_v2(db);
    return nullptr;
  }
  return db;
}

std::string Timestamp() {
  char text[32];
  std::time_t now = std::time(nullptr);
  std::tm parts{};
  ::localtime_r(&now, &parts);
  std::strftime(text, sizeof text, "%Y%m%d-%H%M%S", &parts);
  return text;
}

// Holds an exclusive lock on "<store>.lock" (a file of its own; the store file is
// opened by SQLite alone) while a damaged store is replaced, so that two engines
// never move aside each other's fresh store.
class RepairLock {
 public:
  explicit RepairLock(const std::string& store) {
    fd_ = ::open((store + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd_ >= 0) ::flock(fd_, LOCK_EX);
  }
  ~RepairLock() {
    if (fd_ >= 0) ::close(fd_);
  }

 private:
  int fd_ = -1;
};

// Moves the damaged store (and its journal files) aside and says so on standard error.
void MoveAside(const std::string& path) {
  std::string aside = path + ".damaged-" + Timestamp() + "-" + std::to_string(::getpid());
  if (::rename(path.c_str(), aside.c_str()) != 0) {
    std::fprintf(stderr, "razivoriz: the registry store %s is damaged and cannot be moved aside\n", path.c_str());
    return;
  }
  for (const char* suffix : {"-wal", "-shm", "-journal"}) {
    std::string from = path + suffix;
    if (FileExists(from)) ::rename(from.c_str(), (aside + suffix).c_str());
  }
  std::fprintf(stderr, "razivoriz: the registry store %s was damaged; moved it to %s and made a fresh store\n",
               path.c_str(), aside.c_str());
}

// Opens a writable store file, making and seeding it when new and replacing it
// when it is damaged. Null when it cannot be had.
sqlite3* OpenWritable(const std::string& path, bool machine) {
  for (int attempt = 0; attempt < 2; ++attempt) {
    sqlite3* db = OpenFile(path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
    int code = SQLITE_OK;
    if (db && Initialize(db, machine, code)) {
      // With WAL, NORMAL keeps the store sound across crashes and power loss; only
      // the last transactions before a power loss may be missing.
      if (!machine) Exec(db, "PRAGMA synchronous=NORMAL");
      return db;
    }
    sqlite3_close_v2(db);
    if (!IsDamage(code)) return nullptr;
    RepairLock lock(path);
    // Another engine may have repaired it meanwhile.
    sqlite3* again = OpenFile(path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
    if (again && Initialize(again, machine, code)) return again;
    sqlite3_close_v2(again);
    if (!IsDamage(code)) return nullptr;
    MoveAside(path);
  }
  return nullptr;
}

// Whether this user may change the machine-wide store.
bool MachineStoreWritable(const std::string& path) {
  if (EnvText("RAZIVORIZ_MACHINE_STORE_READONLY") == "1") return false;
  std::string folder = FolderOf(path);
  if (FileExists(path)) return ::access(path.c_str(), W_OK) == 0 && ::access(folder.c_str(), W_OK) == 0;
  if (!FileExists(folder) && !MakeFolders(folder, 0755)) return false;
  return ::access(folder.c_str(), W_OK) == 0;
}

sqlite3* OpenMachineStore(bool& writable) {
  std::string path = MachineStorePath();
  writable = MachineStoreWritable(path);
  if (writable) return OpenWritable(path, true);
  if (FileExists(path)) {
    sqlite3* db = OpenFile(path, SQLITE_OPEN_READONLY);
    int code = SQLITE_OK;
    if (db && SchemaVersion(db, code) >= kSchemaVersion) return db;
    sqlite3_close_v2(db);
  }
  return SeededMemoryStore(true);
}

}  // namespace

std::string UserStorePath() {
  std::string folder = EnvText("RAZIVORIZ_REGISTRY_DIR");
  if (!folder.empty()) return WithoutSlash(folder) + "/registry.db";
  std::string config = EnvText("XDG_CONFIG_HOME");
  if (config.empty() || config[0] != '/') config = EnvText("HOME") + "/.config";
  return WithoutSlash(config) + "/razivoriz/registry.db";
}

std::string MachineStorePath() {
  std::string folder = EnvText("RAZIVORIZ_REGISTRY_DIR");
  if (!folder.empty()) return WithoutSlash(folder) + "/machine-registry.db";
  return "/etc/razivoriz/registry.db";
}

std::unique_ptr<RegistryStore> RegistryStore::Open(RegistryRoot root) {
  sqlite3* db = nullptr;
  bool writable = true;
  if (IsMachineRoot(root)) {
    db = OpenMachineStore(writable);
  } else {
    std::string path = UserStorePath();
    if (MakeFolders(FolderOf(path), 0700)) db = OpenWritable(path, false);
  }
  return std::make_unique<SqliteRegistryStore>(root, db, writable);
}

std::optional<std::string> ReadRegistryText(RegistryRoot root, std::string_view key, std::string_view name) {
  RegistryValue value;
  if (RegistryStore::Open(root)->ReadValue(key, name, value) != RegistryStatus::kOk) return std::nullopt;
  if (value.type != RegistryType::kString) return std::nullopt;
  return value.text;
}

}  // namespace platform
