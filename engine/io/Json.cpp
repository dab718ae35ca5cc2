#include "engine/io/Json.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

#include "engine/io/Files.h"

namespace nw {

namespace {

// nlohmann's message carries its own prefix and position; keep only the part saying what was
// wrong so the position is written once, in our form.
std::string ParseReason(const std::string& what) {
    std::string_view text = what;
    if (!text.empty() && text.front() == '[') {
        if (auto close = text.find("] "); close != std::string_view::npos) text.remove_prefix(close + 2);
    }
    if (text.starts_with("parse error at line")) {
        if (auto colon = text.find(": "); colon != std::string_view::npos) text.remove_prefix(colon + 2);
    } else if (text.starts_with("parse error: ")) {
        text.remove_prefix(13);
    }
    return std::string(text);
}

bool IsPlainIdentifier(std::string_view name) {
    if (name.empty()) return false;
    auto isStart = [](unsigned char c) { return std::isalpha(c) || c == '_'; };
    auto isPart = [](unsigned char c) { return std::isalnum(c) || c == '_'; };
    if (!isStart(static_cast<unsigned char>(name.front()))) return false;
    return std::all_of(name.begin(), name.end(), [&](char c) { return isPart(static_cast<unsigned char>(c)); });
}

}  // namespace

IoResult<nlohmann::json> ParseJsonText(std::string_view text, std::string_view sourceName) {
    try {
        return IoResult<nlohmann::json>::Success(nlohmann::json::parse(text.begin(), text.end()));
    } catch (const nlohmann::json::parse_error& e) {
        // e.byte is the 1-based position of the byte that broke the parse (one past the end for
        // a truncated document).
        std::size_t offset = std::min<std::size_t>(e.byte > 0 ? e.byte - 1 : 0, text.size());
        std::string_view before = text.substr(0, offset);
        std::size_t line = 1 + static_cast<std::size_t>(std::count(before.begin(), before.end(), '\n'));
        std::size_t lineStart = before.rfind('\n');
        std::size_t column = offset - (lineStart == std::string_view::npos ? 0 : lineStart + 1) + 1;
        return IoResult<nlohmann::json>::Failure(std::string(sourceName) + ": line " + std::to_string(line) +
                                                 ", column " + std::to_string(column) + ": " +
                                                 ParseReason(e.what()));
    }
}

IoResult<nlohmann::json> ParseJsonFile(const std::filesystem::path& path) {
    IoResult<std::string> text = ReadAllText(path);
    if (!text) return IoResult<nlohmann::json>::Failure(text.Error());
    return ParseJsonText(*text, path.string());
}

std::string DumpPretty(const nlohmann::json& json) {
    return json.dump(4, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
}

bool WriteJsonFileAtomic(const std::filesystem::path& path, const nlohmann::json& json, std::string* error) {
    return WriteAllTextAtomic(path, DumpPretty(json), error);
}

std::string JsonPathField(std::string_view parent, std::string_view name) {
    std::string out(parent);
    if (IsPlainIdentifier(name)) {
        if (!out.empty()) out += '.';
        out += name;
    } else {
        // A JSON string literal is an unambiguous way to show any key, dots and quotes included.
        out += '[';
        out += nlohmann::json(std::string(name)).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
        out += ']';
    }
    return out;
}

std::string JsonPathIndex(std::string_view parent, std::size_t index) {
    std::string out(parent);
    out += '[';
    out += std::to_string(index);
    out += ']';
    return out;
}

}  // namespace nw
