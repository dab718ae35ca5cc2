/*
 * Works out the data folder and the content root from overrides, environment variables and
 * defaults. Both overrides live in one mutex-guarded state, and an empty path there means not set.
 * Nothing resolved is cached, so a changed override takes effect on the next call. DataFolder also
 * creates what it resolves, through CreateFolders.
 */
#include "engine/io/Paths.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <mutex>
#include <string>

#include "engine/base/Log.h"
#include "engine/io/Files.h"

namespace nw {

namespace {

struct PathState {
    std::mutex mutex;
    std::filesystem::path dataOverride;
    std::filesystem::path contentRoot;
    std::filesystem::path reportedFolder;  // the unusable data folder already reported
};
// Built on first use, so calls made during static initialisation already find it ready.
PathState& State() {
    static PathState state;
    return state;
}

// Unset and empty mean the same, as the XDG rules say.
const char* Env(const char* name) {
    const char* value = std::getenv(name);
    return value && *value ? value : nullptr;
}

std::filesystem::path HomeFolder() {
    if (const char* home = Env("HOME")) return home;
    // A service or a stripped environment may have no HOME; the password entry still knows.
    if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir && *pw->pw_dir) return pw->pw_dir;
    // Last resort. The user id in the name keeps users of a shared temporary folder apart.
    return std::filesystem::temp_directory_path() / ("nightward-" + std::to_string(getuid()));
}

std::filesystem::path ResolveDataFolder() {
    {
        // Held only to copy the override out. The mutex is not recursive, so callers must not
        // already hold it.
        std::lock_guard lock(State().mutex);
        if (!State().dataOverride.empty()) return State().dataOverride;
    }
    if (const char* dir = Env("NIGHTWARD_DATA_DIR")) return dir;
    if (const char* xdg = Env("XDG_DATA_HOME"); xdg && std::filesystem::path(xdg).is_absolute())
        return std::filesystem::path(xdg) / "nightward";
    return HomeFolder() / ".local" / "share" / "nightward";
}

}  // namespace

std::filesystem::path DataFolder() {
    std::filesystem::path folder = ResolveDataFolder();
    std::string error;
    if (!CreateFolders(folder, &error)) {
        // Every writer asks for the folder; one report of the same fault is enough.
        bool first = false;
        {
            std::lock_guard lock(State().mutex);
            // Only the latest failing folder is remembered: failures on A, A, B, A log three
            // times.
            first = State().reportedFolder != folder;
            State().reportedFolder = folder;
        }
        // Logged after the lock is released, so a log call that asks for the data folder cannot
        // deadlock.
        if (first) Log::Error("Data folder: " + error);
    }
    // Returned even when it could not be created, so callers must still handle failing writes.
    return folder;
}

std::filesystem::path DataFolderPath() { return ResolveDataFolder(); }

void SetDataFolderOverride(const std::filesystem::path& path) {
    std::lock_guard lock(State().mutex);
    State().dataOverride = path;
}

std::filesystem::path ContentRoot() {
    {
        std::lock_guard lock(State().mutex);
        if (!State().contentRoot.empty()) return State().contentRoot;
    }
    if (const char* root = Env("NIGHTWARD_ROOT")) return root;
    return NW_SOURCE_DIR;
}

std::filesystem::path ContentPath(const std::filesystem::path& relative) {
    if (relative.is_absolute()) return relative;
    return ContentRoot() / relative;
}

void SetContentRoot(const std::filesystem::path& path) {
    std::lock_guard lock(State().mutex);
    State().contentRoot = path;
}

}  // namespace nw
