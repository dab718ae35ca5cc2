#include "engine/io/Prefs.h"

#include <sqlite3.h>

#include <climits>
#include <cstdio>
#include <cmath>
#include <mutex>
#include <set>

#include "engine/base/Log.h"
#include "engine/io/Files.h"
#include "engine/io/Paths.h"

namespace nw {

namespace {
const char* const kCopyInMemory = "a copy of it in memory";
}


namespace {

// IF NOT EXISTS: two processes may both find a new file empty and race to create it.
constexpr const char* kCreateTable =
    "CREATE TABLE IF NOT EXISTS prefs (key TEXT PRIMARY KEY NOT NULL, kind TEXT NOT NULL, value)";
// Another process on the same file (a second instance, a tool) holds the write lock for moments
// at a time; wait rather than fail a write over that.
constexpr int kBusyTimeoutMs = 5000;
constexpr int kMaxBadRowsReported = 10;

// Built by appending: g++ 12 at -O2 warns falsely (-Wrestrict) on "'" + std::string.
std::string Quote(std::string_view text) {
    std::string out(1, '\'');
    out += text;
    out += '\'';
    return out;
}

// SQLite's integrity report spans lines; a log entry should not.
std::string OneLine(const std::vector<std::string>& rows) {
    std::string out;
    for (const std::string& row : rows) {
        for (char c : row) {
            if (c == '\n') {
                out += "; ";
            } else {
                out += c;
            }
        }
        out += "; ";
    }
    if (!out.empty()) out.resize(out.size() - 2);
    return out;
}

enum class Fault { None, Corrupt, Unavailable };

struct Attempt {
    Fault fault = Fault::None;
    std::string what;
};

Fault Classify(int rc) {
    switch (rc & 0xff) {
        case SQLITE_NOTADB:
        case SQLITE_CORRUPT:
        case SQLITE_FORMAT: return Fault::Corrupt;
        default: return Fault::Unavailable;
    }
}

// A statement reused across calls; reset on scope exit so it never holds a read lock.
class Reset {
public:
    explicit Reset(sqlite3_stmt* stmt) : stmt_(stmt) {}
    ~Reset() {
        sqlite3_reset(stmt_);
        sqlite3_clear_bindings(stmt_);
    }
    Reset(const Reset&) = delete;
    Reset& operator=(const Reset&) = delete;

private:
    sqlite3_stmt* stmt_;
};

void BindKey(sqlite3_stmt* stmt, int index, std::string_view key) {
    // An empty view may have a null data pointer, which SQLite would store as NULL.
    sqlite3_bind_text(stmt, index, key.data() ? key.data() : "", static_cast<int>(key.size()), SQLITE_TRANSIENT);
}

std::string ColumnText(sqlite3_stmt* stmt, int column) {
    const unsigned char* text = sqlite3_column_text(stmt, column);
    return text ? std::string(reinterpret_cast<const char*>(text), static_cast<std::size_t>(sqlite3_column_bytes(stmt, column)))
                : std::string();
}

const char* StorageName(int type) {
    switch (type) {
        case SQLITE_INTEGER: return "an integer";
        case SQLITE_FLOAT: return "a real number";
        case SQLITE_TEXT: return "text";
        case SQLITE_BLOB: return "a blob";
        default: return "NULL";
    }
}

// What a row holds once checked; anything unusable comes back as None with a reason.
struct Decoded {
    PrefKind kind = PrefKind::None;
    int intValue = 0;
    float floatValue = 0.0f;
    std::string problem;
};

// Reads columns (kind, value) starting at `first`.
Decoded DecodeRow(sqlite3_stmt* stmt, int first) {
    Decoded d;
    std::string kind = ColumnText(stmt, first);
    int type = sqlite3_column_type(stmt, first + 1);
    if (kind == "int") {
        if (type != SQLITE_INTEGER) {
            d.problem = "kind 'int' but the value is " + std::string(StorageName(type));
            return d;
        }
        sqlite3_int64 v = sqlite3_column_int64(stmt, first + 1);
        if (v < INT_MIN || v > INT_MAX) {
            d.problem = "int value " + std::to_string(v) + " is out of range";
            return d;
        }
        d.kind = PrefKind::Int;
        d.intValue = static_cast<int>(v);
    } else if (kind == "float") {
        if (type != SQLITE_FLOAT && type != SQLITE_INTEGER) {
            d.problem = "kind 'float' but the value is " + std::string(StorageName(type));
            return d;
        }
        d.kind = PrefKind::Float;
        d.floatValue = static_cast<float>(sqlite3_column_double(stmt, first + 1));
    } else {
        d.problem = "unknown kind " + Quote(kind);
    }
    return d;
}

}  // namespace

struct PrefsStore::Impl {
    mutable std::mutex mutex;
    sqlite3* db = nullptr;
    std::filesystem::path path;
    bool persistent = false;
    sqlite3_stmt* getStmt = nullptr;
    sqlite3_stmt* setStmt = nullptr;
    sqlite3_stmt* deleteStmt = nullptr;

    std::string Where() const { return "Prefs: " + Quote(path.string()); }
    std::string DbError() const { return db ? sqlite3_errmsg(db) : "no database"; }

    void CloseDb() {
        for (sqlite3_stmt** s : {&getStmt, &setStmt, &deleteStmt}) {
            sqlite3_finalize(*s);
            *s = nullptr;
        }
        if (db) sqlite3_close_v2(db);
        db = nullptr;
        persistent = false;
    }

    void KeepWalOnClose(bool keep) {
        int flag = keep ? 1 : 0;
        sqlite3_file_control(db, "main", SQLITE_FCNTL_PERSIST_WAL, &flag);
        sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, flag, nullptr);
    }

    // Runs a statement to completion, collecting the first column of each row.
    int Run(const char* sql, std::vector<std::string>* rows = nullptr) {
        sqlite3_stmt* stmt = nullptr;
        int rc = sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr);
        if (rc != SQLITE_OK) return rc;
        while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
            if (rows) rows->push_back(ColumnText(stmt, 0));
        }
        sqlite3_finalize(stmt);
        return rc == SQLITE_DONE ? SQLITE_OK : rc;
    }

    Attempt Failed(int rc, const std::string& doing) {
        Attempt a{Classify(rc), doing + ": " + DbError()};
        CloseDb();
        return a;
    }

    // Opens `file` and checks it is a sound store of ours, creating the table in a new one.
    Attempt TryOpen(const std::string& file, bool inMemory) {
        int rc = sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
        if (rc != SQLITE_OK) return Failed(rc, "cannot be opened");
        return Prepare(inMemory);
    }

    // Checks and sets up the connection in `db`.
    Attempt Prepare(bool inMemory) {
        int rc = SQLITE_OK;
        sqlite3_extended_result_codes(db, 1);
        sqlite3_busy_timeout(db, kBusyTimeoutMs);
        // Until the file is known to be sound, closing must not checkpoint into it or delete its
        // -wal: a damaged store is moved aside with its log as found.
        KeepWalOnClose(true);

        // Check before changing anything, so a damaged file is moved aside exactly as it was
        // found. The first real read of the file happens here: a file that is not SQLite shows up now.
        std::vector<std::string> check;
        rc = Run("PRAGMA integrity_check(3)", &check);
        if (rc != SQLITE_OK) return Failed(rc, "cannot be read");
        if (check.empty() || check.front() != "ok") {
            CloseDb();
            return {Fault::Corrupt, "fails the integrity check: " + OneLine(check)};
        }
        bool needsTable = false;
        Attempt schema = CheckSchema(&needsTable);
        if (schema.fault != Fault::None) {
            CloseDb();
            return schema;
        }

        KeepWalOnClose(false);

        // A read-only file still gives the player their saved settings; only changes are lost.
        const bool readOnly = sqlite3_db_readonly(db, "main") == 1;
        if (readOnly && needsTable) {
            CloseDb();
            return {Fault::Unavailable, "is read-only and holds no preferences table"};
        }
        if (readOnly) {
            Log::Error(Where() + " is read-only; changed preferences will not be kept");
        } else {
            std::vector<std::string> mode;
            if ((rc = Run("PRAGMA journal_mode=WAL", &mode)) != SQLITE_OK)
                return Failed(rc, "rejected write-ahead logging");
            if (!inMemory && (mode.empty() || mode.front() != "wal"))
                Log::Warning(Where() + ": the filesystem refused write-ahead logging (journal mode " +
                             (mode.empty() ? std::string("unknown") : mode.front()) + "); writes are still durable");
        }
        // FULL flushes the log on every commit: a write that returned survives a power cut.
        if ((rc = Run("PRAGMA synchronous=FULL")) != SQLITE_OK) return Failed(rc, "rejected synchronous=FULL");
        if (needsTable && (rc = Run(kCreateTable)) != SQLITE_OK) return Failed(rc, "cannot create the prefs table");

        const char* getSql = "SELECT kind, value FROM prefs WHERE key = ?1";
        const char* setSql =
            "INSERT INTO prefs (key, kind, value) VALUES (?1, ?2, ?3) "
            "ON CONFLICT (key) DO UPDATE SET kind = excluded.kind, value = excluded.value";
        const char* deleteSql = "DELETE FROM prefs WHERE key = ?1";
        if ((rc = sqlite3_prepare_v3(db, getSql, -1, SQLITE_PREPARE_PERSISTENT, &getStmt, nullptr)) != SQLITE_OK ||
            (rc = sqlite3_prepare_v3(db, setSql, -1, SQLITE_PREPARE_PERSISTENT, &setStmt, nullptr)) != SQLITE_OK ||
            (rc = sqlite3_prepare_v3(db, deleteSql, -1, SQLITE_PREPARE_PERSISTENT, &deleteStmt, nullptr)) != SQLITE_OK)
            return Failed(rc, "cannot prepare its statements");

        ReportBadRows();
        return {};
    }

    // Read-only: says whether the file is ours, or empty and needs the table.
    Attempt CheckSchema(bool* needsTable) {
        std::vector<std::string> tables;
        int rc = Run("SELECT name FROM sqlite_schema WHERE type = 'table' AND name NOT LIKE 'sqlite_%' ORDER BY name",
                     &tables);
        if (rc != SQLITE_OK) return {Classify(rc), "cannot list its tables: " + DbError()};
        bool hasPrefs = false;
        for (const std::string& t : tables) hasPrefs = hasPrefs || t == "prefs";
        if (!hasPrefs) {
            if (!tables.empty()) {
                std::string list;
                for (const std::string& t : tables) list += (list.empty() ? "" : ", ") + t;
                return {Fault::Corrupt, "is a SQLite database of something else (tables: " + list +
                                            "; no 'prefs' table)"};
            }
            *needsTable = true;
            return {};
        }

        sqlite3_stmt* info = nullptr;
        if ((rc = sqlite3_prepare_v2(db, "PRAGMA table_info(prefs)", -1, &info, nullptr)) != SQLITE_OK)
            return {Classify(rc), "cannot read its prefs table: " + DbError()};
        std::set<std::string> columns;
        std::string keyPk, list;
        while (sqlite3_step(info) == SQLITE_ROW) {
            std::string name = ColumnText(info, 1);
            columns.insert(name);
            list += (list.empty() ? "" : ", ") + name;
            if (sqlite3_column_int(info, 5) != 0) keyPk += (keyPk.empty() ? "" : ",") + name;
        }
        sqlite3_finalize(info);
        if (columns != std::set<std::string>{"key", "kind", "value"} || keyPk != "key")
            return {Fault::Corrupt, "has a prefs table laid out as (" + list + ", primary key " +
                                        (keyPk.empty() ? std::string("none") : keyPk) +
                                        ") instead of (key, kind, value, primary key key)"};
        return {};
    }

    void ReportBadRows() {
        sqlite3_stmt* stmt = nullptr;
        if (sqlite3_prepare_v2(db, "SELECT key, kind, value FROM prefs ORDER BY key", -1, &stmt, nullptr) != SQLITE_OK)
            return;
        int bad = 0;
        while (sqlite3_step(stmt) == SQLITE_ROW) {
            Decoded d = DecodeRow(stmt, 1);
            if (d.problem.empty()) continue;
            if (++bad <= kMaxBadRowsReported)
                Log::Error(Where() + ": key " + Quote(ColumnText(stmt, 0)) + " is unusable (" + d.problem +
                           "); reads return the default until it is set again");
        }
        sqlite3_finalize(stmt);
        if (bad > kMaxBadRowsReported)
            Log::Error(Where() + ": " + std::to_string(bad - kMaxBadRowsReported) + " more unusable keys");
    }

    // Moves the file and its companions aside. A stale -wal left next to a fresh database would
    // be replayed into it, so the companions must travel with the file.
    IoResult<std::filesystem::path> MoveAsideWithCompanions() {
        IoResult<std::filesystem::path> moved = MoveAside(path);
        if (!moved) return moved;
        for (const char* suffix : {"-wal", "-shm", "-journal"}) {
            std::filesystem::path from = path.string() + suffix;
            std::error_code ec;
            if (!std::filesystem::exists(std::filesystem::symlink_status(from, ec))) continue;
            std::filesystem::rename(from, moved->string() + suffix, ec);
            if (ec) {
                // Better to drop a log that belongs to the damaged file than replay it into the new one.
                Log::Error(Where() + ": cannot move " + Quote(from.string()) + " aside (" + ec.message() +
                           "); removing it");
                std::filesystem::remove(from, ec);
            }
        }
        return moved;
    }

    // A file that can be read but not opened for writing (read-only file in a read-only folder,
    // where SQLite cannot make its -shm) still holds the player's settings: copy it into memory.
    // True when a sound copy was made.
    bool OpenSnapshotInMemory() {
        std::error_code ec;
        if (!std::filesystem::is_regular_file(path, ec)) return false;
        std::string uri = "file:";
        for (char c : path.string()) {
            if (c == '%' || c == '?' || c == '#') {
                char escaped[4];
                std::snprintf(escaped, sizeof escaped, "%%%02x", static_cast<unsigned char>(c));
                uri += escaped;
            } else {
                uri += c;
            }
        }
        uri += "?immutable=1";
        sqlite3* source = nullptr;
        if (sqlite3_open_v2(uri.c_str(), &source, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr) != SQLITE_OK) {
            sqlite3_close_v2(source);
            return false;
        }
        bool copied = false;
        if (sqlite3_open_v2(":memory:", &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK) {
            if (sqlite3_backup* backup = sqlite3_backup_init(db, "main", source, "main")) {
                copied = sqlite3_backup_step(backup, -1) == SQLITE_DONE;
                copied = sqlite3_backup_finish(backup) == SQLITE_OK && copied;
            }
        }
        sqlite3_close_v2(source);
        if (copied && Prepare(true).fault == Fault::None) return true;
        CloseDb();
        return false;
    }

    // Returns what the session runs on, for the log line.
    std::string OpenInMemory(bool tryCopy) {
        persistent = false;
        if (tryCopy && OpenSnapshotInMemory()) return kCopyInMemory;
        Attempt a = TryOpen(":memory:", true);
        if (a.fault != Fault::None) Log::Error("Prefs: even a store in memory cannot be opened: " + a.what);
        return "an empty store in memory";
    }

    // Fills `found` and `out` for `key`; false when the read itself failed. Call with the mutex held.
    bool Lookup(std::string_view key, bool* found, Decoded* out) const {
        *found = false;
        if (!db) return false;
        Reset reset(getStmt);
        BindKey(getStmt, 1, key);
        int rc = sqlite3_step(getStmt);
        if (rc == SQLITE_DONE) return true;
        if (rc != SQLITE_ROW) {
            Log::Error(Where() + ": cannot read " + Quote(key) + ": " + DbError());
            return false;
        }
        *found = true;
        *out = DecodeRow(getStmt, 0);
        return true;
    }

    // One autocommitted statement: durable when it returns. Call with the mutex held.
    template <class Bind>
    bool Write(std::string_view key, const char* kind, Bind bindValue) {
        if (!db) {
            Log::Error("Prefs: no store is open; " + Quote(key) + " was not saved");
            return false;
        }
        Reset reset(setStmt);
        BindKey(setStmt, 1, key);
        sqlite3_bind_text(setStmt, 2, kind, -1, SQLITE_STATIC);
        bindValue(setStmt, 3);
        if (sqlite3_step(setStmt) != SQLITE_DONE) {
            Log::Error(Where() + ": cannot save " + Quote(key) + ": " + DbError());
            return false;
        }
        return true;
    }
};

namespace {

struct CurrentState {
    std::mutex mutex;
    PrefsStore* current = nullptr;
    std::unique_ptr<PrefsStore> fallback;
};
CurrentState& PrefsState() {
    static CurrentState state;
    return state;
}

}  // namespace

PrefsStore::PrefsStore() : impl_(std::make_unique<Impl>()) {
    // Built before any store finishes construction, so it is destroyed after every static store.
    PrefsState();
}

PrefsStore::~PrefsStore() {
    Close();
    CurrentState& s = PrefsState();
    std::lock_guard lock(s.mutex);
    if (s.current == this) s.current = nullptr;
}

bool PrefsStore::Open(const std::filesystem::path& path) {
    std::lock_guard lock(impl_->mutex);
    Impl& m = *impl_;
    m.CloseDb();
    m.path = path;
    const std::string lost = " for this session; changed preferences will not be kept";

    std::string folderError;
    if (path.has_parent_path() && !CreateFolders(path.parent_path(), &folderError)) {
        std::string using_ = m.OpenInMemory(false);
        Log::Error(m.Where() + ": " + folderError + "; using " + using_ + lost);
        return false;
    }

    Attempt first = m.TryOpen(path.string(), false);
    if (first.fault == Fault::None) {
        m.persistent = true;
        return true;
    }
    if (first.fault != Fault::Corrupt) {
        // Not proven broken (permissions, a lock, a disk error): leave the file where it is.
        std::string using_ = m.OpenInMemory(true);
        std::string what = first.what;
        if (using_ == kCopyInMemory) {
            // The copy read it, so the file is readable: what failed is opening it for writing.
            const size_t colon = what.find(": ");
            what = "cannot be opened for writing" + (colon == std::string::npos ? std::string() : what.substr(colon));
        }
        Log::Error(m.Where() + " " + what + "; using " + using_ + lost);
        return false;
    }

    IoResult<std::filesystem::path> moved = m.MoveAsideWithCompanions();
    if (!moved) {
        std::string using_ = m.OpenInMemory(false);
        Log::Error(m.Where() + " " + first.what + ", and " + moved.Error() + "; using " + using_ + lost);
        return false;
    }
    Attempt fresh = m.TryOpen(path.string(), false);
    if (fresh.fault != Fault::None) {
        std::string using_ = m.OpenInMemory(false);
        Log::Error(m.Where() + " " + first.what + "; moved it to " + Quote(moved->string()) +
                   ", but a fresh store " + fresh.what + "; using " + using_ + lost);
        return false;
    }
    Log::Error(m.Where() + " " + first.what + "; moved it to " + Quote(moved->string()) +
               " and started with empty preferences");
    m.persistent = true;
    return true;
}

// The folder is created (and a failure reported) by Open itself, not twice.
bool PrefsStore::OpenDefault() { return Open(DataFolderPath() / "prefs.db"); }

void PrefsStore::Close() {
    std::lock_guard lock(impl_->mutex);
    impl_->CloseDb();
}

bool PrefsStore::IsOpen() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->db != nullptr;
}

bool PrefsStore::IsPersistent() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->db != nullptr && impl_->persistent;
}

const std::filesystem::path& PrefsStore::Path() const { return impl_->path; }

bool PrefsStore::HasKey(std::string_view key) const {
    std::lock_guard lock(impl_->mutex);
    bool found = false;
    Decoded d;
    impl_->Lookup(key, &found, &d);
    return found;
}

PrefKind PrefsStore::GetKind(std::string_view key) const {
    std::lock_guard lock(impl_->mutex);
    bool found = false;
    Decoded d;
    if (!impl_->Lookup(key, &found, &d) || !found) return PrefKind::None;
    return d.kind;
}

int PrefsStore::GetInt(std::string_view key, int defaultValue) const {
    std::lock_guard lock(impl_->mutex);
    bool found = false;
    Decoded d;
    if (!impl_->Lookup(key, &found, &d) || !found || d.kind != PrefKind::Int) return defaultValue;
    return d.intValue;
}

float PrefsStore::GetFloat(std::string_view key, float defaultValue) const {
    std::lock_guard lock(impl_->mutex);
    bool found = false;
    Decoded d;
    if (!impl_->Lookup(key, &found, &d) || !found || d.kind != PrefKind::Float) return defaultValue;
    return d.floatValue;
}

bool PrefsStore::SetInt(std::string_view key, int value) {
    std::lock_guard lock(impl_->mutex);
    return impl_->Write(key, "int", [value](sqlite3_stmt* stmt, int index) { sqlite3_bind_int64(stmt, index, value); });
}

bool PrefsStore::SetFloat(std::string_view key, float value) {
    std::lock_guard lock(impl_->mutex);
    if (std::isnan(value)) {
        // SQLite would store NaN as NULL; a NaN setting is a bug upstream anyway.
        Log::Error(impl_->Where() + ": refused to save NaN for " + Quote(key) + "; kept the old value");
        return false;
    }
    return impl_->Write(key, "float", [value](sqlite3_stmt* stmt, int index) {
        sqlite3_bind_double(stmt, index, static_cast<double>(value));
    });
}

bool PrefsStore::DeleteKey(std::string_view key) {
    std::lock_guard lock(impl_->mutex);
    Impl& m = *impl_;
    if (!m.db) {
        Log::Error("Prefs: no store is open; " + Quote(key) + " was not deleted");
        return false;
    }
    Reset reset(m.deleteStmt);
    BindKey(m.deleteStmt, 1, key);
    if (sqlite3_step(m.deleteStmt) != SQLITE_DONE) {
        Log::Error(m.Where() + ": cannot delete " + Quote(key) + ": " + m.DbError());
        return false;
    }
    return true;
}

bool PrefsStore::DeleteAll() {
    std::lock_guard lock(impl_->mutex);
    Impl& m = *impl_;
    if (!m.db) {
        Log::Error("Prefs: no store is open; nothing was deleted");
        return false;
    }
    if (m.Run("DELETE FROM prefs") != SQLITE_OK) {
        Log::Error(m.Where() + ": cannot delete all keys: " + m.DbError());
        return false;
    }
    return true;
}

std::vector<std::string> PrefsStore::Keys() const {
    std::lock_guard lock(impl_->mutex);
    std::vector<std::string> keys;
    if (!impl_->db) return keys;
    if (impl_->Run("SELECT key FROM prefs ORDER BY key", &keys) != SQLITE_OK)
        Log::Error(impl_->Where() + ": cannot list keys: " + impl_->DbError());
    return keys;
}

std::string PrefsStore::CheckIntegrity() const {
    std::lock_guard lock(impl_->mutex);
    if (!impl_->db) return "no store is open";
    std::vector<std::string> rows;
    if (int rc = impl_->Run("PRAGMA integrity_check", &rows); rc != SQLITE_OK) return impl_->DbError();
    if (rows.size() == 1 && rows.front() == "ok") return {};
    return rows.empty() ? "no answer from the integrity check" : OneLine(rows);
}

namespace Prefs {

void SetCurrent(PrefsStore* store) {
    CurrentState& s = PrefsState();
    std::lock_guard lock(s.mutex);
    s.current = store;
}

PrefsStore& Current() {
    CurrentState& s = PrefsState();
    std::lock_guard lock(s.mutex);
    if (s.current) return *s.current;
    if (!s.fallback) {
        s.fallback = std::make_unique<PrefsStore>();
        s.fallback->OpenDefault();
    }
    return *s.fallback;
}

void CloseDefault() {
    std::unique_ptr<PrefsStore> old;
    {
        CurrentState& s = PrefsState();
        std::lock_guard lock(s.mutex);
        old = std::move(s.fallback);
    }
    // Destroyed outside the lock: the destructor takes it too.
}

bool HasKey(std::string_view key) { return Current().HasKey(key); }
int GetInt(std::string_view key, int defaultValue) { return Current().GetInt(key, defaultValue); }
bool SetInt(std::string_view key, int value) { return Current().SetInt(key, value); }
float GetFloat(std::string_view key, float defaultValue) { return Current().GetFloat(key, defaultValue); }
bool SetFloat(std::string_view key, float value) { return Current().SetFloat(key, value); }
bool DeleteKey(std::string_view key) { return Current().DeleteKey(key); }

}  // namespace Prefs

}  // namespace nw
