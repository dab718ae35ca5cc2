#include "engine/io/Prefs.h"

#include <sqlite3.h>

#include <climits>
#include <cmath>
#include <mutex>
#include <set>

#include "engine/base/Log.h"
#include "engine/io/Files.h"
#include "engine/io/Paths.h"

namespace nw {

namespace {

// IF NOT EXISTS: two processes may both find a new file empty and race to create it.
constexpr const char* kCreateTable =
    "CREATE TABLE IF NOT EXISTS prefs (key TEXT PRIMARY KEY NOT NULL, kind TEXT NOT NULL, value)";
// Another process on the same file (a second instance, a tool) holds the write lock for moments
// at a time; wait rather than fail a write over that.
constexpr int kBusyTimeoutMs = 5000;
constexpr int kMaxBadRowsReported = 10;

std::string Quote(std::string_view text) { return "'" + std::string(text) + "'"; }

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
        sqlite3_extended_result_codes(db, 1);
        sqlite3_busy_timeout(db, kBusyTimeoutMs);

        // Check before changing anything, so a damaged file is moved aside exactly as it was
        // found. The first real read of the file happens here: a file that is not SQLite shows up now.
        std::vector<std::string> check;
        rc = Run("PRAGMA integrity_check(8)", &check);
        if (rc != SQLITE_OK) return Failed(rc, "cannot be read as a SQLite database");
        if (check.empty() || check.front() != "ok") {
            std::string found;
            for (const std::string& line : check) found += (found.empty() ? "" : "; ") + line;
            CloseDb();
            return {Fault::Corrupt, "fails the integrity check: " + found};
        }
        bool needsTable = false;
        Attempt schema = CheckSchema(&needsTable);
        if (schema.fault != Fault::None) {
            CloseDb();
            return schema;
        }

        std::vector<std::string> mode;
        if ((rc = Run("PRAGMA journal_mode=WAL", &mode)) != SQLITE_OK) return Failed(rc, "rejected write-ahead logging");
        if (!inMemory && (mode.empty() || mode.front() != "wal"))
            Log::Warning(Where() + ": the filesystem refused write-ahead logging (journal mode " +
                         (mode.empty() ? std::string("unknown") : mode.front()) + "); writes are still durable");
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

        if (sqlite3_db_readonly(db, "main") == 1)
            Log::Error(Where() + " is read-only; changed preferences will not be kept");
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

    void OpenInMemory() {
        Attempt a = TryOpen(":memory:", true);
        if (a.fault != Fault::None) Log::Error("Prefs: even a store in memory cannot be opened: " + a.what);
        persistent = false;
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

    std::string folderError;
    if (path.has_parent_path() && !CreateFolders(path.parent_path(), &folderError)) {
        Log::Error(m.Where() + ": " + folderError + "; using a store in memory for this session, "
                   "changed preferences will not be kept");
        m.OpenInMemory();
        return false;
    }

    Attempt first = m.TryOpen(path.string(), false);
    if (first.fault == Fault::None) {
        m.persistent = true;
        return true;
    }
    if (first.fault == Fault::Corrupt) {
        IoResult<std::filesystem::path> moved = m.MoveAsideWithCompanions();
        if (moved) {
            Attempt fresh = m.TryOpen(path.string(), false);
            if (fresh.fault == Fault::None) {
                Log::Error(m.Where() + " " + first.what + "; moved it to " + Quote(moved->string()) +
                           " and started with empty preferences");
                m.persistent = true;
                return true;
            }
            Log::Error(m.Where() + " " + first.what + "; moved it to " + Quote(moved->string()) +
                       ", but a fresh store " + fresh.what + "; using a store in memory for this session, "
                       "changed preferences will not be kept");
        } else {
            Log::Error(m.Where() + " " + first.what + ", and " + moved.Error() +
                       "; using a store in memory for this session, changed preferences will not be kept");
        }
    } else {
        // Not proven broken (a lock, permissions, a disk error): leave the file alone.
        Log::Error(m.Where() + " " + first.what + "; using a store in memory for this session, "
                   "changed preferences will not be kept");
    }
    m.OpenInMemory();
    return false;
}

bool PrefsStore::OpenDefault() { return Open(DataFolder() / "prefs.db"); }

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
    std::string found;
    for (const std::string& line : rows) found += (found.empty() ? "" : "; ") + line;
    return found.empty() ? "no answer from the integrity check" : found;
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
