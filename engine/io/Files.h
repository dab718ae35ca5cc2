#pragma once
// Whole-file reads and crash-safe writes.
#include <filesystem>
#include <string>
#include <string_view>

#include "engine/io/Result.h"

namespace nw {

// True for an existing regular file (symbolic links are followed).
bool FileExists(const std::filesystem::path& path);

// Creates a folder and its parents; true when the folder exists afterwards.
bool CreateFolders(const std::filesystem::path& path, std::string* error = nullptr);

// The whole file as bytes. The error names the file and the reason.
IoResult<std::string> ReadAllText(const std::filesystem::path& path);

// Replaces the file so that a reader sees either the old or the new content, never a mix, even
// if the process or the machine dies midway: the text goes to a temporary file in the same
// folder, which is flushed to disk and renamed over the target, then the folder is flushed.
// On failure the old file is untouched, no temporary file is left behind, `error` (when given)
// names the file and the failing step, and false is returned. An existing file keeps its
// permission bits.
bool WriteAllTextAtomic(const std::filesystem::path& path, std::string_view text,
                        std::string* error = nullptr);

// Renames a damaged file out of the way so nothing is lost and a fresh one can take its place:
// `path.corrupt-YYYYMMDD-HHMMSS` (local time), with `-2`, `-3`... appended when that name is
// taken. Returns the new name.
IoResult<std::filesystem::path> MoveAside(const std::filesystem::path& path);

}  // namespace nw
