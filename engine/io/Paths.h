#pragma once
// Where the game keeps what it writes (saves, preferences, logs) and where it reads authored
// content from.
#include <filesystem>

namespace nw {

// --- Persistent data folder ---

// The folder for everything the game writes, created (with its parents) when asked for.
// First match wins: the override, $NIGHTWARD_DATA_DIR, $XDG_DATA_HOME/nightward (only when
// absolute, as XDG asks), $HOME/.local/share/nightward. Empty variables count as unset.
// Environment variables are read on every call so a test can change them.
std::filesystem::path DataFolder();
// The same folder, neither created nor reported.
std::filesystem::path DataFolderPath();

// Used by --data-dir and by tests; an empty path clears it.
void SetDataFolderOverride(const std::filesystem::path& path);

// --- Content ---

// The repository root authored content is resolved against. First match wins: the root set with
// SetContentRoot, $NIGHTWARD_ROOT, the source folder this build was configured from.
std::filesystem::path ContentRoot();

// ContentRoot() / relative; an absolute path is returned unchanged.
std::filesystem::path ContentPath(const std::filesystem::path& relative);

// An empty path clears it.
void SetContentRoot(const std::filesystem::path& path);

}  // namespace nw
