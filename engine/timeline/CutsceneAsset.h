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
//       { "name": "Doctor", "kind": "parameter",
//         "clips": [ {"start": 1, "parameter": "Run", "bool": true}, {"start": 3, "parameter": "Hit", "trigger": true} ] },
//       { "name": "Voice", "kind": "audio", "clips": [ {"start": 1, "clip": "content/sounds/scream.sound.json"} ] },
//       { "name": "Signals", "kind": "signal",
//         "markers": [ {"time": 2, "component": "CutSceneSignel", "method": "FreezeTime"} ] } ] }
//
// Animation clips play an animator state and parameter clips set an animator parameter (bool,
// float, int or trigger) when they begin; audio clips play a clip on the bound object's audio
// source and signal markers call a bindable method on the bound object, both through the type
// registry. Times are seconds, finite and not negative; a cutscene lasts longer than 0 s and an
// activation clip ends after it starts. A track bound to no object is skipped with one logged
// error each time the cutscene starts.
#include <string>
#include <vector>

#include "engine/base/Math.h"
#include "engine/scene/Assets.h"

namespace nw {

enum class CutsceneTrackKind { Transform, Activation, Animation, Parameter, Audio, Signal };
enum class CutsceneParameterKind { Bool, Float, Int, Trigger };

struct CutsceneKey {
    double time = 0;
    bool hasPosition = false, hasRotation = false;
    Vector3 position;
    Quaternion rotation;
};

struct CutsceneClip {
    double start = 0, end = 0;  // end <= start: an instant (animation, audio)
    std::string state;          // animation
    std::string parameter;      // parameter: its name, kind and value
    CutsceneParameterKind parameterKind = CutsceneParameterKind::Bool;
    double value = 0;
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
    std::string file;  // where it was read from, for messages

    // Throws LoadError naming the file and JSON path.
    static std::shared_ptr<CutsceneAsset> FromJson(const Json& j, const std::string& file);
};

}  // namespace nw
