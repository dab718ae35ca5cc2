/*
 * Tests the preference store against real SQLite files: typed reads and writes, visibility between
 * connections, and what Open does with files it cannot use. Damaged files are built with RawDb or
 * by overwriting bytes, then opened through PrefsStore, and the log and the folder contents are
 * checked along with the values. Open has three outcomes here: the file is used, the file is moved
 * aside and a new one made, or the store runs in memory and Open returns false. Permission tests
 * do their work in a forked child, and the last tests cover the static Prefs calls, whose current
 * store is shared by the process.
 */
#include "engine/io/Prefs.h"

#include <sqlite3.h>

#include <climits>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <regex>
#include <variant>

#include <gtest/gtest.h>

#include "IoTestSupport.h"
#include "engine/io/Paths.h"

namespace nw {
namespace {

using test::ReadOrDie;
using test::ScopedLog;
using test::TempDir;
using test::WriteOrDie;

// Raw access for setting up files the store did not write and for checking what it wrote.
class RawDb {
public:
    // sqlite3_open creates the file if it is absent, and reads nothing from an existing one until
    // the first statement runs.
    explicit RawDb(const std::filesystem::path& path) {
        EXPECT_EQ(sqlite3_open(path.c_str(), &db_), SQLITE_OK);
    }
    // Closing the last connection to a WAL database normally folds its log into the main file, so
    // raw edits made in a scope of their own are complete in that file once the scope ends.
    ~RawDb() { sqlite3_close(db_); }
    RawDb(const RawDb&) = delete;
    RawDb& operator=(const RawDb&) = delete;
    // One call may hold several statements separated by semicolons. SQLite allocates the error
    // text, so it has to be released with sqlite3_free, which accepts null.
    void Exec(const std::string& sql) {
        char* err = nullptr;
        EXPECT_EQ(sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &err), SQLITE_OK) << (err ? err : "") << sql;
        sqlite3_free(err);
    }
    // Gives the first column of the first row as text. No row and a NULL value both give an empty
    // string. The text belongs to the statement, so it is copied before the finalize.
    std::string One(const std::string& sql) {
        sqlite3_stmt* stmt = nullptr;
        EXPECT_EQ(sqlite3_prepare_v2(db_, sql.c_str(), -1, &stmt, nullptr), SQLITE_OK) << sql;
        std::string out;
        if (stmt && sqlite3_step(stmt) == SQLITE_ROW && sqlite3_column_text(stmt, 0))
            out = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
        sqlite3_finalize(stmt);
        return out;
    }

private:
    sqlite3* db_ = nullptr;
};

// Each type stands for one store call. The two getters carry the default to pass and the result to
// expect, so GetI{-5, -5} says that the default comes back, and GetI{-1, 42} that a stored 42 wins
// over it.
struct SetI { int v; };
struct SetF { float v; };
struct GetI { int def, expected; };
struct GetF { float def, expected; };
struct Has { bool expected; };
struct Kind { PrefKind expected; };
struct Del {};
using Step = std::variant<SetI, SetF, GetI, GetF, Has, Kind, Del>;

// All steps of a case act on the one key, in order, and see what the earlier steps left behind.
struct PrefCase {
    const char* name;
    std::string key;
    std::vector<Step> steps;
};

// Exactly one branch matches each step, as a variant holds one alternative. A step type added to
// Step needs a branch here too, because an unmatched step would pass without checking anything.
void RunSteps(PrefsStore& store, const PrefCase& c) {
    for (std::size_t i = 0; i < c.steps.size(); ++i) {
        SCOPED_TRACE("step " + std::to_string(i));
        const Step& s = c.steps[i];
        if (auto* p = std::get_if<SetI>(&s)) {
            EXPECT_TRUE(store.SetInt(c.key, p->v));
        } else if (auto* p = std::get_if<SetF>(&s)) {
            EXPECT_TRUE(store.SetFloat(c.key, p->v));
        } else if (auto* p = std::get_if<GetI>(&s)) {
            EXPECT_EQ(store.GetInt(c.key, p->def), p->expected);
        } else if (auto* p = std::get_if<GetF>(&s)) {
            // Floats come back bit-exact, not just close.
            float got = store.GetFloat(c.key, p->def);
            EXPECT_EQ(std::memcmp(&got, &p->expected, sizeof got), 0) << got << " vs " << p->expected;
        } else if (auto* p = std::get_if<Has>(&s)) {
            EXPECT_EQ(store.HasKey(c.key), p->expected);
        } else if (auto* p = std::get_if<Kind>(&s)) {
            EXPECT_EQ(store.GetKind(c.key), p->expected);
        } else if (std::get_if<Del>(&s)) {
            EXPECT_TRUE(store.DeleteKey(c.key));
        }
    }
}

TEST(PrefsStore, GetSetHasDeleteCases) {
    const float inf = std::numeric_limits<float>::infinity();
    // Kinds never convert on reading. In "switch", SetF{0.5f} replaces the int 1, so GetInt falls
    // back to -1; SetI{2} then turns the key back, and GetFloat gives its default of 9. Defaults
    // are picked to differ from the stored value, so that a fallback cannot be mistaken for a real
    // read.
    const std::vector<PrefCase> cases = {
        {"missing key gives the default", "absent",
         {Has{false}, Kind{PrefKind::None}, GetI{0, 0}, GetI{7, 7}, GetF{0.0f, 0.0f}, GetF{2.5f, 2.5f}}},
        {"int round trip", "volume", {SetI{42}, Has{true}, Kind{PrefKind::Int}, GetI{0, 42}, GetI{-1, 42}}},
        {"int limits", "big", {SetI{INT_MAX}, GetI{0, INT_MAX}, SetI{INT_MIN}, GetI{0, INT_MIN}, SetI{0}, GetI{9, 0}}},
        {"float round trip", "sensitivity",
         {SetF{0.1f}, Kind{PrefKind::Float}, GetF{0.0f, 0.1f}, SetF{-3.75e-20f}, GetF{1.0f, -3.75e-20f}}},
        {"float extremes", "extreme",
         {SetF{std::numeric_limits<float>::max()}, GetF{0.0f, std::numeric_limits<float>::max()},
          SetF{std::numeric_limits<float>::denorm_min()}, GetF{0.0f, std::numeric_limits<float>::denorm_min()},
          SetF{-inf}, GetF{0.0f, -inf}}},
        {"GetInt on a float key gives the default", "mixedA", {SetF{3.0f}, GetI{-5, -5}, GetI{0, 0}, GetF{0.0f, 3.0f}}},
        {"GetFloat on an int key gives the default", "mixedB", {SetI{3}, GetF{-1.5f, -1.5f}, GetI{0, 3}}},
        {"setting the other kind replaces value and kind", "switch",
         {SetI{1}, SetF{0.5f}, Kind{PrefKind::Float}, GetI{-1, -1}, GetF{0.0f, 0.5f}, SetI{2}, Kind{PrefKind::Int},
          GetI{0, 2}, GetF{9.0f, 9.0f}}},
        {"overwrite", "level", {SetI{1}, SetI{2}, SetI{3}, GetI{0, 3}}},
        {"delete", "gone", {SetI{5}, Del{}, Has{false}, Kind{PrefKind::None}, GetI{-1, -1}, SetF{1.0f}, GetF{0.0f, 1.0f}}},
        {"delete of a missing key succeeds", "never", {Del{}, Has{false}}},
        {"empty key", "", {Has{false}, SetI{8}, Has{true}, GetI{0, 8}, Del{}, Has{false}}},
        {"unicode key", "Einstellung/Lautst\xc3\xa4rke \xe2\x99\xaa", {SetF{0.75f}, GetF{0.0f, 0.75f}}},
        {"key that looks like SQL", "x'); DROP TABLE prefs; --", {SetI{1}, GetI{0, 1}, Has{true}}},
    };
    TempDir dir;
    // One store serves all the cases, so every case needs a key of its own. The checks after the
    // loop also rely on "volume" and the SQL-like key keeping their last values.
    PrefsStore store;
    ASSERT_TRUE(store.Open(dir / "prefs.db"));
    for (const PrefCase& c : cases) {
        SCOPED_TRACE(c.name);
        RunSteps(store, c);
    }
    // The cases ran against one file without disturbing each other's keys.
    EXPECT_EQ(store.GetInt("volume"), 42);
    EXPECT_EQ(store.GetInt("x'); DROP TABLE prefs; --"), 1);
    EXPECT_EQ(store.CheckIntegrity(), "");
}

TEST(PrefsStore, ValuesSurviveReopeningAndKeysAreSorted) {
    TempDir dir;
    {
        // There is no explicit Close; the end of this scope has to leave the values in the file
        // for the second store.
        PrefsStore store;
        ASSERT_TRUE(store.Open(dir / "prefs.db"));
        store.SetInt("b", 2);
        store.SetFloat("a", 1.5f);
        store.SetInt("c", 3);
    }
    PrefsStore store;
    ASSERT_TRUE(store.Open(dir / "prefs.db"));
    EXPECT_EQ(store.Keys(), (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_FLOAT_EQ(store.GetFloat("a"), 1.5f);
    EXPECT_EQ(store.GetInt("c"), 3);
    EXPECT_TRUE(store.DeleteAll());
    EXPECT_TRUE(store.Keys().empty());
    EXPECT_FALSE(store.HasKey("b"));
}

TEST(PrefsStore, FileIsInWalModeWithTheExpectedTable) {
    TempDir dir;
    PrefsStore store;
    ASSERT_TRUE(store.Open(dir / "sub" / "prefs.db"));  // the folder is made too
    store.SetInt("k", 1);
    store.SetFloat("f", 2.0f);
    // This second connection opens while the store is still open. WAL mode is recorded in the file
    // itself, so it shows up here too.
    RawDb raw(dir / "sub" / "prefs.db");
    EXPECT_EQ(raw.One("PRAGMA journal_mode"), "wal");
    EXPECT_EQ(raw.One("SELECT kind || ':' || typeof(value) FROM prefs WHERE key = 'k'"), "int:integer");
    // The whole number 2.0 must still be stored as a real, not shortened to an integer.
    EXPECT_EQ(raw.One("SELECT kind || ':' || typeof(value) FROM prefs WHERE key = 'f'"), "float:real");
}

TEST(PrefsStore, EveryReadSeesWritesFromAnotherConnection) {
    TempDir dir;
    // Two stores on one file stand for two users of it. A store that kept values in a cache of its
    // own would fail the reads below, since each change is made through the other connection.
    PrefsStore a, b;
    ASSERT_TRUE(a.Open(dir / "prefs.db"));
    ASSERT_TRUE(b.Open(dir / "prefs.db"));
    EXPECT_EQ(b.GetInt("shared", -1), -1);
    a.SetInt("shared", 1);
    EXPECT_EQ(b.GetInt("shared", -1), 1);
    b.SetFloat("shared", 0.25f);
    EXPECT_EQ(a.GetKind("shared"), PrefKind::Float);
    EXPECT_FLOAT_EQ(a.GetFloat("shared"), 0.25f);
    RawDb raw(dir / "prefs.db");
    // This delete bypasses both stores, so a can only learn of it by asking the database again.
    raw.Exec("DELETE FROM prefs");
    EXPECT_FALSE(a.HasKey("shared"));
}

TEST(PrefsStore, NanIsRefusedAndTheOldValueKept) {
    TempDir dir;
    PrefsStore store;
    ASSERT_TRUE(store.Open(dir / "prefs.db"));
    ASSERT_TRUE(store.SetFloat("gamma", 2.2f));
    // Started after the first write, so that the log holds only what the refused write reports.
    ScopedLog log;
    // SQLite turns a bound NaN into NULL, so it could not come back as a float. The refusal must
    // happen before the old row is replaced.
    EXPECT_FALSE(store.SetFloat("gamma", std::numeric_limits<float>::quiet_NaN()));
    EXPECT_FLOAT_EQ(store.GetFloat("gamma"), 2.2f);
    EXPECT_TRUE(log.Sink().Contains(LogLevel::Error, "gamma")) << log.All();
}

TEST(PrefsStore, UnusableRowsAreReportedOnceAndKeptUntilOverwritten) {
    TempDir dir;
    const std::filesystem::path file = dir / "prefs.db";
    {
        // Lets the store create its own table first, so the raw rows below go into the real
        // layout.
        PrefsStore store;
        ASSERT_TRUE(store.Open(file));
        store.SetInt("good", 1);
    }
    {
        RawDb raw(file);
        // The first four rows are unusable, each for a different reason: an unknown kind, text
        // under 'int', an integer above INT_MAX (2147483647), and a blob under 'float'. The fifth
        // is accepted, because an integer 2 under 'float' reads as 2.0.
        raw.Exec("INSERT INTO prefs VALUES ('strange', 'string', 'hello')");
        raw.Exec("INSERT INTO prefs VALUES ('textInt', 'int', 'twelve')");
        raw.Exec("INSERT INTO prefs VALUES ('huge', 'int', 9000000000)");
        raw.Exec("INSERT INTO prefs VALUES ('blobFloat', 'float', x'00ff')");
        raw.Exec("INSERT INTO prefs VALUES ('intAsFloat', 'float', 2)");
    }
    // Has to exist before Open, because bad rows are reported while opening and not when they are
    // read.
    ScopedLog log;
    PrefsStore store;
    ASSERT_TRUE(store.Open(file));
    const struct {
        const char* key;
        const char* problem;
    } bad[] = {{"strange", "unknown kind 'string'"},
               {"textInt", "kind 'int' but the value is text"},
               {"huge", "9000000000 is out of range"},
               {"blobFloat", "kind 'float' but the value is a blob"}};
    for (const auto& b : bad) {
        SCOPED_TRACE(b.key);
        // One single entry must name the file, the quoted key and the problem; the parts spread
        // over several entries would not count.
        bool named = false;
        for (const LogEntry& e : log.Sink().Entries())
            named = named || (e.level == LogLevel::Error && e.message.find(file.string()) != std::string::npos &&
                              e.message.find(std::string("'") + b.key + "'") != std::string::npos &&
                              e.message.find(b.problem) != std::string::npos);
        EXPECT_TRUE(named) << log.All();
        // HasKey true together with kind None tells an unusable row from a missing key, where
        // HasKey is false. Both getters give their defaults.
        EXPECT_TRUE(store.HasKey(b.key));
        EXPECT_EQ(store.GetKind(b.key), PrefKind::None);
        EXPECT_EQ(store.GetInt(b.key, -7), -7);
        EXPECT_EQ(store.GetFloat(b.key, -7.0f), -7.0f);
    }
    // Four errors for four bad rows: the reads in the loop added none, and neither did intAsFloat.
    EXPECT_EQ(log.Count(LogLevel::Error), 4) << log.All();
    EXPECT_FLOAT_EQ(store.GetFloat("intAsFloat"), 2.0f);
    EXPECT_EQ(store.GetInt("good"), 1);
    EXPECT_FALSE(FileExists(dir / "prefs.db.corrupt"));
    EXPECT_EQ(dir.Entries().count("prefs.db"), 1u);
    // Reads do not log again, and a new value replaces the unusable one.
    log.Sink().Clear();
    store.GetInt("strange");
    EXPECT_EQ(log.Count(LogLevel::Error), 0);
    EXPECT_TRUE(store.SetInt("strange", 5));
    EXPECT_EQ(store.GetInt("strange"), 5);
}

// Files that are not a sound store of ours: each is moved aside byte for byte, with its -wal,
// an error names the file and the fault, and a fresh, working store takes its place.
TEST(PrefsStore, CorruptFilesAreMovedAsideAndAFreshStoreOpened) {
    // make leaves a bad file at the given path, and fault is a piece of text that the logged error
    // must contain.
    struct Case {
        const char* name;
        std::function<void(const std::filesystem::path&)> make;
        const char* fault;
    };
    // Writes 3000 rows, key00000 to key02999, so the file spans enough pages for the damage
    // offsets below to fall inside it. The recursion stops once i reaches 2999.
    auto manyRows = [](const std::filesystem::path& file) {
        RawDb raw(file);
        raw.Exec("CREATE TABLE prefs (key TEXT PRIMARY KEY NOT NULL, kind TEXT NOT NULL, value)");
        raw.Exec("WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 2999) "
                 "INSERT INTO prefs SELECT printf('key%05d', i), 'int', i FROM n");
    };
    // Overwrites bytes in place, so the file keeps its size. The assertion guards against an
    // offset past the end, but a failed ASSERT in a lambda leaves only the lambda, and the calling
    // test goes on.
    auto damage = [](const std::filesystem::path& file, std::size_t offset, std::size_t count, char byte) {
        std::string bytes = ReadOrDie(file);
        ASSERT_GT(bytes.size(), offset + count);
        bytes.replace(offset, count, std::string(count, byte));
        WriteOrDie(file, bytes);
    };
    const Case cases[] = {
        {"not SQLite at all",
         [](const std::filesystem::path& f) {
             WriteOrDie(f, "volume=3\nsensitivity=0.5\n" + std::string(5000, '#'));
             // Files with the -wal and -shm names are planted so the test can tell that they move
             // along with the main file and do not stay to be picked up by the fresh store.
             WriteOrDie(f.string() + "-wal", "stale log");
             WriteOrDie(f.string() + "-shm", "stale index");
         },
         "file is not a database"},
        {"a database of something else",
         [](const std::filesystem::path& f) {
             RawDb raw(f);
             // This is a sound SQLite file, so only the check of its tables can show that it is
             // not a store of ours.
             raw.Exec("CREATE TABLE scores (name TEXT, points INTEGER); INSERT INTO scores VALUES ('a', 1)");
         },
         "tables: scores; no 'prefs' table"},
        {"prefs table with other columns",
         [](const std::filesystem::path& f) {
             RawDb raw(f);
             raw.Exec("CREATE TABLE prefs (name TEXT PRIMARY KEY, number REAL)");
         },
         "laid out as (name, number, primary key name)"},
        {"prefs table without a primary key",
         [](const std::filesystem::path& f) {
             RawDb raw(f);
             // The column names are right here, so the missing primary key alone must be enough to
             // reject the table.
             raw.Exec("CREATE TABLE prefs (key TEXT, kind TEXT, value)");
         },
         "primary key none"},
        {"damaged cell pointers",
         [&](const std::filesystem::path& f) {
             manyRows(f);
             // With 4096-byte pages this hits bytes 8208 to 8271, in the third page but past its
             // header. Each two-byte cell pointer there becomes 65535, far outside the page, while
             // the file header stays intact, so the file still opens as a database.
             damage(f, 4096 * 2 + 16, 64, '\xff');
         },
         "integrity check"},
        {"zeroed page",
         [&](const std::filesystem::path& f) {
             manyRows(f);
             // Blanks the whole fifth page, bytes 16384 to 20479. Zero is not a valid b-tree page
             // type.
             damage(f, 4096 * 4, 4096, '\0');
         },
         "malformed"},
        {"damaged file whose log still holds commits",
         [&](const std::filesystem::path& f) {
             manyRows(f);
             // Leave committed rows in the -wal, as a crash before a checkpoint would.
             sqlite3* db = nullptr;
             ASSERT_EQ(sqlite3_open(f.c_str(), &db), SQLITE_OK);
             int one = 1;
             // Both settings are needed: this one keeps the -wal file from being deleted at the
             // last close, and the next keeps its commits from being copied into the main file.
             sqlite3_file_control(db, "main", SQLITE_FCNTL_PERSIST_WAL, &one);
             sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
             ASSERT_EQ(sqlite3_exec(db, "PRAGMA journal_mode=WAL; INSERT INTO prefs VALUES ('late', 'int', 1)",
                                    nullptr, nullptr, nullptr),
                       SQLITE_OK);
             sqlite3_close(db);
             ASSERT_GT(std::filesystem::file_size(f.string() + "-wal"), 0u);
             // The damage comes after the close, so the log stays as it was and holds a commit
             // that the main file lacks.
             damage(f, 4096 * 2 + 16, 64, '\xff');
         },
         "integrity check"},
        {"truncated file",
         [&](const std::filesystem::path& f) {
             manyRows(f);
             // The header survives in the first half, but pages that the tables refer to are gone.
             std::filesystem::resize_file(f, std::filesystem::file_size(f) / 2);
         },
         "malformed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::filesystem::path file = dir / "prefs.db";
        c.make(file);
        // The bytes are taken before Open, because the moved file is compared with what was there
        // before the store touched it.
        const std::string original = ReadOrDie(file);
        const bool hadWal = FileExists(file.string() + "-wal");
        const std::string wal = hadWal ? ReadOrDie(file.string() + "-wal") : "";

        ScopedLog log;
        PrefsStore store;
        ASSERT_TRUE(store.Open(file));
        EXPECT_TRUE(store.IsPersistent());

        std::filesystem::path aside;
        // regex_match needs the whole name to fit, eight digits, a dash and six digits after
        // "corrupt-", so the -wal and -shm companions are not taken for the main file.
        for (const auto& e : std::filesystem::directory_iterator(dir.Path()))
            if (std::regex_match(e.path().filename().string(), std::regex(R"(prefs\.db\.corrupt-\d{8}-\d{6})")))
                aside = e.path();
        ASSERT_FALSE(aside.empty()) << "no moved-aside file";
        EXPECT_EQ(ReadOrDie(aside), original);
        // The log must match byte for byte, since it may hold commits found nowhere else. The -shm
        // need only exist, as it is an index that SQLite can rebuild from the log.
        if (hadWal) {
            EXPECT_EQ(ReadOrDie(aside.string() + "-wal"), wal);
            EXPECT_TRUE(FileExists(aside.string() + "-shm"));
        }

        // With exactly one error, the first entry is the one that must name the file, the fault
        // and the new location.
        ASSERT_EQ(log.Count(LogLevel::Error), 1) << log.All();
        const std::string message = log.Sink().Entries().front().message;
        EXPECT_NE(message.find(file.string()), std::string::npos) << message;
        EXPECT_NE(message.find(c.fault), std::string::npos) << message;
        EXPECT_NE(message.find(aside.string()), std::string::npos) << message;

        // Nothing is salvaged from the damaged file, not even from the cases with 3000 rows.
        EXPECT_TRUE(store.Keys().empty());
        EXPECT_TRUE(store.SetInt("volume", 4));
        EXPECT_EQ(store.GetInt("volume"), 4);
        EXPECT_EQ(store.CheckIntegrity(), "");
        store.Close();

        // The fresh store is sound on its own: reopening it is quiet and keeps the value.
        log.Sink().Clear();
        PrefsStore again;
        ASSERT_TRUE(again.Open(file));
        EXPECT_EQ(again.GetInt("volume"), 4);
        EXPECT_EQ(log.Count(LogLevel::Error), 0) << log.All();
    }
}

TEST(PrefsStore, EmptyFileIsAValidNewStore) {
    TempDir dir;
    // SQLite treats a zero-length file as an empty database, so it must not be moved aside as
    // damaged.
    WriteOrDie(dir / "prefs.db", "");
    ScopedLog log;
    PrefsStore store;
    ASSERT_TRUE(store.Open(dir / "prefs.db"));
    EXPECT_TRUE(store.SetInt("a", 1));
    EXPECT_EQ(log.Count(LogLevel::Error), 0) << log.All();
    for (const std::string& name : dir.Entries()) EXPECT_EQ(name.find("corrupt"), std::string::npos) << name;
}

// A file that cannot be opened is not proven damaged: it stays put and the game carries on in
// memory.
TEST(PrefsStore, UnopenableFileFallsBackToMemoryAndIsLeftAlone) {
    // make puts an obstacle in the scratch folder and returns the path that Open should fail on.
    struct Case {
        const char* name;
        std::function<std::filesystem::path(const TempDir&)> make;
    };
    const Case cases[] = {
        {"path is a folder",
         [](const TempDir& d) {
             std::filesystem::create_directories(d / "prefs.db");
             WriteOrDie(d / "prefs.db" / "inside", "keep");
             return d / "prefs.db";
         }},
        {"folder cannot be created",
         [](const TempDir& d) {
             WriteOrDie(d / "file", "in the way");
             return d / "file" / "prefs.db";
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        std::filesystem::path file = c.make(dir);
        std::set<std::string> before = dir.Entries();
        ScopedLog log;
        PrefsStore store;
        // False means that nothing will be saved, not that the store is unusable: it is open, in
        // memory, and takes reads and writes.
        EXPECT_FALSE(store.Open(file));
        EXPECT_TRUE(store.IsOpen());
        EXPECT_FALSE(store.IsPersistent());
        EXPECT_TRUE(log.Sink().Contains(LogLevel::Error, file.string())) << log.All();
        EXPECT_TRUE(log.Sink().Contains(LogLevel::Error, "in memory")) << log.All();
        // A file moved aside or a stray new one would show up as a changed set of names.
        EXPECT_EQ(dir.Entries(), before);
        // The session still works.
        EXPECT_TRUE(store.SetInt("volume", 3));
        EXPECT_EQ(store.GetInt("volume"), 3);
    }
}

// Run as an ordinary account, since root ignores read-only bits. The child's checks come back as
// its exit code: 0 when all held, else the number of the first that failed.
TEST(PrefsStore, ReadOnlyStoreIsCopiedIntoMemoryAndLeftUntouched) {
    // mkdtemp creates the folder with mode 0700, so it is opened up below; otherwise the child's
    // account could not even reach the file inside.
    TempDir dir;
    ::chmod(dir.Path().c_str(), 0755);
    const std::filesystem::path folder = dir / "ro";
    const std::filesystem::path file = folder / "prefs.db";
    {
        // The store must be closed before the modes change and the bytes are recorded, so that
        // both values are in the main file and not in a log beside it.
        PrefsStore store;
        ASSERT_TRUE(store.Open(file));
        store.SetInt("volume", 7);
        store.SetFloat("look", 0.5f);
    }
    const std::string original = ReadOrDie(file);
    ::chmod(file.c_str(), 0444);
    ::chmod(folder.c_str(), 0555);
    // Checks return codes because a gtest failure recorded in the forked child would never reach
    // the parent. The child ends with _exit, so it does not run the destructor of dir and delete
    // the folder under the parent.
    int result = test::RunUnprivileged([&] {
        ScopedLog log;
        PrefsStore store;
        if (store.Open(file)) return 1;
        if (store.IsPersistent()) return 2;
        if (store.GetInt("volume") != 7 || store.GetFloat("look") != 0.5f) return 3;  // saved values still seen
        if (!store.SetInt("volume", 3) || store.GetInt("volume") != 3) return 4;    // the session still works
        if (!log.Sink().Contains(LogLevel::Error, file.string())) return 5;
        if (!log.Sink().Contains(LogLevel::Error, "copy of it in memory")) return 6;
        if (log.Sink().Contains(LogLevel::Error, "cannot be read")) return 7;  // it was read, into the copy
        return 0;
    });
    EXPECT_EQ(result, 0);
    EXPECT_EQ(ReadOrDie(file), original);
    // No -wal, -shm or copy may be left next to the read-only file.
    EXPECT_EQ(dir.Entries(folder), (std::set<std::string>{"prefs.db"}));
}

TEST(PrefsStore, CorruptFileThatCannotBeMovedIsLeftAndMemoryUsed) {
    TempDir dir;
    ::chmod(dir.Path().c_str(), 0755);
    const std::filesystem::path folder = dir / "ro";
    const std::filesystem::path file = folder / "prefs.db";
    std::filesystem::create_directory(folder);
    // Plain text of 8192 bytes, with no SQLite header, so it is recognised as not being a
    // database.
    WriteOrDie(file, std::string(8192, 'x'));
    // Unlike the read-only test, the child's account owns the file and can read it, so the fault
    // is found. Moving a file needs write permission on its folder, which the mode 0555 set below
    // takes away.
    test::GiveToUnprivileged(folder);
    test::GiveToUnprivileged(file);
    ::chmod(folder.c_str(), 0555);
    int result = test::RunUnprivileged([&] {
        ScopedLog log;
        PrefsStore store;
        if (store.Open(file) || store.IsPersistent()) return 1;
        if (!store.SetInt("volume", 3) || store.GetInt("volume") != 3) return 2;
        if (!log.Sink().Contains(LogLevel::Error, "file is not a database")) return 3;
        if (!log.Sink().Contains(LogLevel::Error, "cannot move")) return 4;
        return 0;
    });
    EXPECT_EQ(result, 0);
    EXPECT_EQ(ReadOrDie(file), std::string(8192, 'x'));
    EXPECT_EQ(dir.Entries(folder), (std::set<std::string>{"prefs.db"}));
}

// Covers a store on which Open was never called: reads give the default, and a write returns false
// and logs the key that was lost.
TEST(PrefsStore, ClosedStoreGivesDefaultsAndRefusesWrites) {
    PrefsStore store;
    ScopedLog log;
    EXPECT_FALSE(store.IsOpen());
    EXPECT_EQ(store.GetInt("a", 4), 4);
    EXPECT_FALSE(store.HasKey("a"));
    EXPECT_FALSE(store.SetInt("a", 1));
    EXPECT_TRUE(log.Sink().Contains(LogLevel::Error, "'a' was not saved")) << log.All();
}

TEST(Prefs, ConvenienceCallsGoToTheCurrentStore) {
    TempDir dir;
    PrefsStore store;
    ASSERT_TRUE(store.Open(dir / "mine.db"));
    // Prefs keeps a pointer to this local store, so it is reset at the end, before the store goes
    // out of scope.
    Prefs::SetCurrent(&store);
    EXPECT_EQ(&Prefs::Current(), &store);
    EXPECT_TRUE(Prefs::SetInt("volume", 6));
    EXPECT_TRUE(Prefs::SetFloat("look", 1.25f));
    EXPECT_EQ(store.GetInt("volume"), 6);
    EXPECT_TRUE(Prefs::HasKey("look"));
    EXPECT_FLOAT_EQ(Prefs::GetFloat("look"), 1.25f);
    // The static calls keep the kind rule as well: "look" holds a float, so GetInt gives its
    // default.
    EXPECT_EQ(Prefs::GetInt("look", -1), -1);
    EXPECT_EQ(Prefs::GetFloat("none", 0.5f), 0.5f);
    EXPECT_TRUE(Prefs::DeleteKey("volume"));
    EXPECT_FALSE(store.HasKey("volume"));
    Prefs::SetCurrent(nullptr);
}

TEST(Prefs, WithoutACurrentStoreTheDefaultOneOpensInTheDataFolder) {
    TempDir dir;
    SetDataFolderOverride(dir / "data");
    // Drops a default store that may have been opened earlier, so the next use looks up the data
    // folder again and finds the override set above.
    Prefs::CloseDefault();
    {
        PrefsStore temporary;
        ASSERT_TRUE(temporary.Open(dir / "other.db"));
        Prefs::SetCurrent(&temporary);
        EXPECT_EQ(&Prefs::Current(), &temporary);
    }
    // A destroyed store stops being current; the default one opens lazily.
    EXPECT_TRUE(Prefs::SetInt("brightness", 7));
    EXPECT_EQ(Prefs::Current().Path(), dir / "data" / "prefs.db");
    EXPECT_TRUE(FileExists(dir / "data" / "prefs.db"));
    // A second store opened while the default one is still open; it must find the same file by
    // itself and see the value.
    PrefsStore reader;
    ASSERT_TRUE(reader.OpenDefault());
    EXPECT_EQ(reader.GetInt("brightness"), 7);
    // The default store is closed before dir is removed, and the override is cleared so that later
    // tests do not resolve to a deleted folder.
    Prefs::CloseDefault();
    SetDataFolderOverride("");
}

}  // namespace
}  // namespace nw
