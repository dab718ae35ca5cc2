#pragma once
// Stored preferences: small named int and float values (volume, sensitivity, progress flags)
// kept in a SQLite database in the data folder.
//
// Every write is one committed statement, flushed to disk before the call returns, so nothing
// the game was told is saved can be lost to a crash or a killed process. Every read asks the
// database (no cache), so a value written by another process is seen at once.
//
// Type rule: a key holds either an int or a float. GetInt on a key holding a float returns the
// default, and GetFloat on a key holding an int returns the default; Set* of the other kind
// replaces the value and its kind.
//
// Bad files never stop the game. A database that is not SQLite, has a table layout this code did
// not write, or fails its integrity check is logged as an error naming the file and the fault,
// moved aside with its -wal/-shm files (see MoveAside), and replaced by an empty store. If the
// file cannot be opened for writing (no permission, locked, disk error) it is left where it is
// and the store runs in memory for this session, starting from a copy of the file when it can
// still be read, with an error logged. The same happens when a corrupt file cannot be moved
// aside. Single rows whose stored
// value is unusable (unknown kind, wrong value type, out of int range) are reported once when
// the store opens; reads of them return the default, and they are kept until overwritten.
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace nw {

enum class PrefKind { None, Int, Float };

class PrefsStore {
public:
    PrefsStore();
    ~PrefsStore();
    PrefsStore(const PrefsStore&) = delete;
    PrefsStore& operator=(const PrefsStore&) = delete;

    // --- Lifetime ---

    // Opens (creating it and its folder if needed) the database at `path`, closing any store
    // already open. True when the store is backed by that file, which may be a fresh one that
    // replaced a corrupt file; false when it fell back to memory (see above).
    bool Open(const std::filesystem::path& path);
    // Open(DataFolder() / "prefs.db").
    bool OpenDefault();
    void Close();

    bool IsOpen() const;
    // False when running on the in-memory fallback: writes work but vanish at exit.
    bool IsPersistent() const;
    // The file given to Open (also when the store fell back to memory).
    const std::filesystem::path& Path() const;

    // --- Values ---

    bool HasKey(std::string_view key) const;
    PrefKind GetKind(std::string_view key) const;
    int GetInt(std::string_view key, int defaultValue = 0) const;
    float GetFloat(std::string_view key, float defaultValue = 0.0f) const;

    // True once the value is committed to disk. NaN is refused (logged, false, old value kept).
    bool SetInt(std::string_view key, int value);
    bool SetFloat(std::string_view key, float value);

    // True when the statement committed, whether or not the key was there.
    bool DeleteKey(std::string_view key);
    bool DeleteAll();

    // Every stored key, sorted.
    std::vector<std::string> Keys() const;

    // --- Diagnostics ---

    // Runs SQLite's integrity check; empty when the database is sound, else what it found.
    std::string CheckIntegrity() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// The process-wide store the game's code talks to. Until one is set, the calls below open the
// default store (DataFolder()/prefs.db) on first use and keep it for the rest of the process.
namespace Prefs {

// Not owned. A store that is destroyed while current stops being current. nullptr goes back
// to the default store.
void SetCurrent(PrefsStore* store);
PrefsStore& Current();
// Closes the lazily opened default store so the next call reopens it (for example after the
// data folder changed).
void CloseDefault();

bool HasKey(std::string_view key);
int GetInt(std::string_view key, int defaultValue = 0);
bool SetInt(std::string_view key, int value);
float GetFloat(std::string_view key, float defaultValue = 0.0f);
bool SetFloat(std::string_view key, float value);
bool DeleteKey(std::string_view key);

}  // namespace Prefs

}  // namespace nw
