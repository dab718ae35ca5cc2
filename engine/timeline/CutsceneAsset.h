#pragma once
// A cutscene: tracks laid out over time, each bound by name to a scene object by the director
// that plays it. Content file (content/cutscenes/NAME.cutscene.json):
//
//   { "duration": 12.5,
//     "tracks": [
//       { "name": "Camera", "kind": "transform", "space": "local",
//         "keys": [ {"time": 0, "position": [0,1.6,0], "rotation": [0,0,0]}, {"time": 4, "position": [0,1.6,6]} ] },
//       { "name": "Props", "kind": "activation", "clips": [ {"start": 0, "end": 3} ] },
//       { "name": "Doctor", "kind": "animation", "clips": [ {"start": 0, "state": "Walk"} ] },
//       { "name": "Voice", "kind": "audio", "clips": [ {"start": 1, "clip": "content/sounds/scream.sound.json"} ] },
//       { "name": "Signals", "kind": "signal",
//         "markers": [ {"time": 2, "component": "CutSceneSignel", "method": "FreezeTime"} ] } ] }
//
// Animation clips play an animator state, audio clips play a clip on the bound object's audio
// source, and signal markers call a bindable method on the bound object, all through the type
// registry, so the timeline does not depend on those modules' headers.
#include <string>
#include <vector>

#include "engine/base/Math.h"
#include "engine/scene/Assets.h"

namespace nw {

enum class CutsceneTrackKind { Transform, Activation, Animation, Audio, Signal };

struct CutsceneKey {
    double time = 0;
    bool hasPosition = false, hasRotation = false;
    Vector3 position;
    Quaternion rotation;
};

struct CutsceneClip {
    double start = 0, end = 0;  // end <= start: an instant (animation, audio)
    std::string state;          // animation
    std::string clip;           // audio: a sound asset path
    float volume = 1;
};

struct CutsceneMarker {
    double time = 0;
    std::string component, method;
    Json arg;  // null: none
};

struct CutsceneTrack {
    std::string name;
    CutsceneTrackKind kind = CutsceneTrackKind::Signal;
    bool local = true;
    std::vector<CutsceneKey> keys;
    std::vector<CutsceneClip> clips;
    std::vector<CutsceneMarker> markers;
};

class CutsceneAsset : public Asset {
public:
    double duration = 0;
    std::vector<CutsceneTrack> tracks;

    // Throws LoadError naming the file and JSON path.
    static std::shared_ptr<CutsceneAsset> FromJson(const Json& j, const std::string& file);
};

}  // namespace nw
