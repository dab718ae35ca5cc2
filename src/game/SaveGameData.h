#pragma once
// A small JSON save file holding the player's position, in the persistent data folder. Progress
// between launches lives in the stored preferences; this file is for callers that want a spot
// to come back to.
#include <stdexcept>
#include <string>

#include "engine/base/Math.h"

namespace nw {

struct SerializableVector3 {
    float x = 0, y = 0, z = 0;

    SerializableVector3() = default;
    explicit SerializableVector3(Vector3 v) : x(v.x), y(v.y), z(v.z) {}
    Vector3 ToVector3() const { return {x, y, z}; }
};

struct GameData {
    SerializableVector3 playerPosition;
};

// A save that could not be written (no space, no permission); the old file is left as it was.
class SaveGameError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class SaveGameData {
public:
    // The full path of "game_data.json" in the data folder.
    static std::string SAVE_PATH();

    // Writes the whole file pretty-printed, replacing it atomically. Throws SaveGameError when
    // the file cannot be written.
    static void SaveGame(Vector3 playerPos);
    // True with the stored position; false with (0, 0, 0) when there is no file or it cannot be
    // read (logged, the file left untouched).
    static bool TryLoadGame(Vector3& loadedPosition);
};

}  // namespace nw
