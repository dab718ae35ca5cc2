#pragma once
// Keyframed clips: local rotations and positions of named bones over time, plus events at
// normalized times. A clip is an asset on its own ("content/anim/x.clip.json") or one of a rig's
// named clips ("content/anim/dog.rig.json#Attack").
//
// Clip file format:
//   { "length": 1.2, "loop": true, "curve": "smooth",
//     "keys": [ { "time": 0,   "bones": { "Hips": {"rotation": [0,0,0], "position": [0,0.95,0]},
//                                         "Spine": [5, 0, 0] } },          // shorthand: rotation
//               { "time": 0.6, "bones": { ... } } ],
//     "events": [ { "time": 0.5, "function": "Footstep", "string": "", "float": 0, "int": 0 } ] }
// Key times are seconds; rotations are local Euler angles in degrees; "length" defaults to the
// last key's time, and a single held pose lasts one second. Event times are normalized (0..1).
// "curve" is "smooth" (eased between keys, the default) or "linear".
#include <memory>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "engine/base/Math.h"
#include "engine/reflect/Reflect.h"
#include "engine/scene/Assets.h"

namespace nw {

class GameObject;

// A named point in a state or clip. Delivered to the components of the animated object: to an
// AnimationEventReceiver, else to a bindable method of that name (its one argument, if any,
// taken from the float, int or string parameter by the method's argument type).
struct AnimationEvent {
    float time = 0.5f;  // normalized 0..1
    std::string functionName;
    std::string stringParameter;
    float floatParameter = 0;
    int intParameter = 0;
    // Filled in when it fires: the state (or clip) that fired it and its layer.
    std::string source;
    int layer = 0;
};

class AnimationEventReceiver {
public:
    virtual ~AnimationEventReceiver() = default;
    virtual void OnAnimationEvent(const AnimationEvent& e) = 0;
};

// Sends an event to the enabled components of `target`. A function nobody takes is warned about
// once per name (tracked in `warned`). False when nobody took it.
bool DispatchAnimationEvent(GameObject* target, const AnimationEvent& e, std::unordered_set<std::string>& warned);

// Fires the events whose time lies in the stretch of normalized time just played. Looping
// clips fire once per pass over the point; `fresh` includes the start point itself (a state
// that just began fires its events at `from`).
template <class Fn>
void ForEventsCrossed(const std::vector<AnimationEvent>& events, float from, float to, bool loop, bool fresh, Fn&& fn);

// One bone's keys; rotation and position keys are independent.
struct BoneTrack {
    std::string bone;
    std::vector<float> rotationTimes;
    std::vector<Quaternion> rotations;
    std::vector<float> positionTimes;
    std::vector<Vector3> positions;
};

// A bone's local placement in a pose.
struct BoneLocal {
    Vector3 position;
    Quaternion rotation;
};

class AnimationClip : public Asset {
public:
    std::string name;
    float length = 1.0f;  // seconds, > 0
    bool loop = false;
    bool smooth = true;
    std::vector<BoneTrack> tracks;
    std::vector<AnimationEvent> events;  // sorted by time

    // Seconds into the clip for a normalized time: wrapped when looping, else clamped.
    float SecondsAt(float normalizedTime, bool looping) const;
    // Writes the tracks' values at `seconds` into `out[binding[track]]` (binding -1: skipped)
    // and marks those bones in `mask`.
    void Sample(float seconds, const std::vector<int>& binding, BoneLocal* out, uint8_t* mask) const;
};

// Reads a clip object (the format above). `bones`, when given, are the only bone names the clip
// may use. Throws LoadError naming `file` and the JSON path.
std::shared_ptr<AnimationClip> ParseClip(const Json& j, std::string name, const std::string& file,
                                         const std::string& path, const std::vector<std::string>* bones = nullptr);

// Reads a list of events ({"time", "function", "string", "float", "int"}), sorted by time.
std::vector<AnimationEvent> ParseAnimationEvents(const Json& list, const std::string& file, const std::string& path);

// ---------------------------------------------------------------------------------------------

template <class Fn>
void ForEventsCrossed(const std::vector<AnimationEvent>& events, float from, float to, bool loop, bool fresh, Fn&& fn) {
    if (events.empty() || to < from) return;
    if (!loop) {
        for (const AnimationEvent& e : events) {
            const float t = Mathf::Clamp01(e.time);
            if ((fresh ? t >= from : t > from) && t <= to) fn(e);
        }
        return;
    }
    // Each whole loop between from and to passes every point once.
    const float firstCycle = std::floor(from);
    const float lastCycle = std::floor(to);
    for (float cycle = firstCycle; cycle <= lastCycle; cycle += 1.0f) {
        for (const AnimationEvent& e : events) {
            const float t = cycle + Mathf::Clamp01(e.time);
            if ((fresh && cycle == firstCycle ? t >= from : t > from) && t <= to) fn(e);
        }
        if (cycle - firstCycle > 1000.0f) break;  // a wild time step; enough is enough
    }
}

}  // namespace nw
