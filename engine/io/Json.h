#pragma once
// Helpers over nlohmann::json for content and save files: parse errors that say where, paths
// into a document for loader messages, and the pretty-printed form files are written in.
#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "engine/io/Result.h"

namespace nw {

// --- Reading ---

// Parses strict JSON (no comments). A syntax error reads
// "<sourceName>: line L, column C: <what was wrong>"; lines and columns count from 1, columns
// in bytes.
IoResult<nlohmann::json> ParseJsonText(std::string_view text, std::string_view sourceName);

// Reads and parses a file; every error names the file.
IoResult<nlohmann::json> ParseJsonFile(const std::filesystem::path& path);

// --- Writing ---

// 4-space indent and a final newline, the form save and content files are kept in. Invalid
// UTF-8 in strings is replaced with U+FFFD rather than throwing.
std::string DumpPretty(const nlohmann::json& json);

// DumpPretty, then WriteAllTextAtomic.
bool WriteJsonFileAtomic(const std::filesystem::path& path, const nlohmann::json& json,
                         std::string* error = nullptr);

// --- Paths into a document, for error messages ---

// Builds paths like `objects[3].components[0].fields.walkSpeed`. A name that is not a plain
// identifier is quoted: `fields["walk speed"]`. The root is the empty path.
std::string JsonPathField(std::string_view parent, std::string_view name);
std::string JsonPathIndex(std::string_view parent, std::size_t index);

// The same as a value, for loaders that pass the path down as they descend.
class JsonPath {
public:
    JsonPath() = default;
    explicit JsonPath(std::string text) : text_(std::move(text)) {}

    JsonPath Field(std::string_view name) const { return JsonPath(JsonPathField(text_, name)); }
    JsonPath Index(std::size_t index) const { return JsonPath(JsonPathIndex(text_, index)); }

    const std::string& String() const { return text_; }
    bool IsRoot() const { return text_.empty(); }

private:
    std::string text_;
};

}  // namespace nw
