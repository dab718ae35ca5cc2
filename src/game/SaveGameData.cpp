/*
 * Turns the player's position into a small JSON document and back. SaveGame builds the document
 * and writes it, and a failed write leaves as an exception. TryLoadGame passes through three
 * gates, the file's existence, the parse and the check in FromJson, and answers a failure at any
 * of them with a log entry and false. The caller's vector gets the stored position only after all
 * three.
 */
#include "src/game/SaveGameData.h"

#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>

#include "engine/base/Log.h"
#include "engine/io/Files.h"
#include "engine/io/Json.h"
#include "engine/io/Paths.h"

namespace nw {

namespace {

using nlohmann::json;

// The member names must match the ones FromJson looks up: a renamed axis would count as missing
// there and load as 0 without an error.
json ToJson(const GameData& data) {
    json pos = json::object();
    pos["x"] = data.playerPosition.x;
    pos["y"] = data.playerPosition.y;
    pos["z"] = data.playerPosition.z;
    json root = json::object();
    root["playerPosition"] = pos;
    return root;
}

// A missing member keeps its default and an extra one is ignored; anything else that does not
// fit the record is an error naming where.
bool FromJson(const json& root, GameData& out, std::string& error) {
    if (!root.is_object()) {
        error = "the save is not a JSON object";
        return false;
    }
    auto it = root.find("playerPosition");
    if (it == root.end() || !it->is_object()) {
        error = it == root.end() ? "no \"playerPosition\" in the save" : "\"playerPosition\" is not an object";
        return false;
    }
    // The two arrays run in parallel, so the order x, y, z must be the same in both.
    float* members[] = {&out.playerPosition.x, &out.playerPosition.y, &out.playerPosition.z};
    const char* names[] = {"x", "y", "z"};
    for (int i = 0; i < 3; ++i) {
        auto m = it->find(names[i]);
        if (m == it->end()) continue;
        // Whole numbers pass as well, so 3 loads as 3.0, while the string "3" is refused.
        if (!m->is_number()) {
            error = std::string("playerPosition.") + names[i] + " is not a number";
            return false;
        }
        // Read as a double so that the range is checked before narrowing. A value of 1e39 is
        // finite here but above the float limit of about 3.4e38, and converting it would be
        // undefined.
        const double v = m->get<double>();
        if (!std::isfinite(v) || std::fabs(v) > std::numeric_limits<float>::max()) {
            error = std::string("playerPosition.") + names[i] + " is out of range";
            return false;
        }
        *members[i] = static_cast<float>(v);
    }
    return true;
}

}  // namespace

std::string SaveGameData::SAVE_PATH() { return (DataFolder() / "game_data.json").string(); }

void SaveGameData::SaveGame(Vector3 playerPos) {
    GameData data;
    data.playerPosition = SerializableVector3(playerPos);
    const json doc = ToJson(data);
    const std::string path = SAVE_PATH();
    std::string error;
    if (!WriteJsonFileAtomic(path, doc, &error)) throw SaveGameError(error);
    Log::Info("Game saved to: " + path + "\n" + DumpPretty(doc));
}

bool SaveGameData::TryLoadGame(Vector3& loadedPosition) {
    // Cleared before the first return, so that every failing path below leaves the same result.
    loadedPosition = Vector3{0, 0, 0};
    const std::string path = SAVE_PATH();
    if (!FileExists(path)) {
        Log::Warning("No save file found.");
        return false;
    }
    auto parsed = ParseJsonFile(path);
    if (!parsed.Ok()) {
        Log::Error("Load failed: " + parsed.Error());
        return false;
    }
    // FromJson may have filled x before it refuses y, so it works on this local record and a
    // half-read position never reaches the caller.
    GameData data;
    std::string error;
    if (!FromJson(*parsed, data, error)) {
        Log::Error("Load failed: " + path + ": " + error);
        return false;
    }
    loadedPosition = data.playerPosition.ToVector3();
    Log::Info("Game loaded from: " + path);
    return true;
}

}  // namespace nw
