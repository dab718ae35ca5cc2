#pragma once
// Animator controllers: the authored state machine an Animator runs (content/anim/*.controller.json).
//
//   { "rig": "content/anim/humanoid.rig.json",            // optional: bones and named clips
//     "parameters": [ {"name": "Walk", "type": "bool", "default": false},
//                     {"name": "Scream", "type": "trigger"},
//                     {"name": "AnimationTime", "type": "float", "default": 0},
//                     {"name": "Weapon", "type": "int", "default": 0} ],
//     "layers": [ {
//         "name": "Base Layer", "defaultState": "Idle", "weight": 1, "ikPass": true,
//         "states": [ {"name": "Idle", "clip": "Idle"},                      // a clip of the rig
//                     {"name": "Walk", "clip": "content/anim/humanoid.rig.json#Walk", "speed": 1.2},
//                     {"name": "Swing", "clip": { clip object, see AnimationClip.h }, "loop": false,
//                      "timeParameter": "AnimationTime",                     // time follows the parameter
//                      "events": [ {"time": 0.4, "function": "Hit"} ] },
//                     {"name": "Empty"} ],                                   // no motion
//         "transitions": [
//             {"from": "Idle", "to": "Walk", "conditions": [ {"parameter": "Walk", "mode": "true"} ],
//              "duration": 0.25},
//             {"from": "Any State", "to": "Scream", "conditions": [ {"parameter": "Scream", "mode": "trigger"} ]},
//             {"from": "Scream", "to": "Idle", "hasExitTime": true, "exitTime": 0.95} ] } ] }
//
// Condition modes: "true" / "false" (bools; "true" also takes a trigger), "trigger", "greater" /
// "less" with "threshold" (floats and ints), "equals" / "notEquals" with "threshold" (ints).
// Transition members: duration (seconds, or a fraction of the source state when
// "fixedDuration": false), offset (normalized start time in the destination), hasExitTime,
// exitTime (normalized), canTransitionToSelf (Any State only, default false).
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/anim/AnimationClip.h"
#include "engine/anim/Rig.h"
#include "engine/scene/Assets.h"

namespace nw {

enum class AnimatorParameterType { Float, Int, Bool, Trigger };
const char* AnimatorParameterTypeName(AnimatorParameterType type);

struct AnimatorParameter {
    std::string name;
    AnimatorParameterType type = AnimatorParameterType::Bool;
    float defaultFloat = 0;
    int defaultInt = 0;
    bool defaultBool = false;
};

enum class AnimatorConditionMode { If, IfNot, Greater, Less, Equals, NotEqual };

struct AnimatorCondition {
    int parameter = -1;
    AnimatorConditionMode mode = AnimatorConditionMode::If;
    float threshold = 0;
};

struct AnimatorStateDef {
    std::string name;
    int nameHash = 0;      // hash of the name
    int fullPathHash = 0;  // hash of "Layer.Name"
    std::shared_ptr<AnimationClip> clip;  // null: a state without motion
    float speed = 1.0f;
    bool loop = false;
    int timeParameter = -1;  // float parameter driving normalized time, or -1
    std::vector<AnimationEvent> events;  // the state's own and its clip's, by time

    // Seconds of one pass through the state at speed 1 (an empty state lasts one second).
    float length() const { return clip ? clip->length : 1.0f; }
};

struct AnimatorTransitionDef {
    int from = -1;  // state index; -1 is Any State
    int to = -1;
    std::vector<AnimatorCondition> conditions;
    bool hasExitTime = false;
    float exitTime = 1.0f;
    float duration = 0.25f;
    bool fixedDuration = true;
    float offset = 0.0f;
    bool canTransitionToSelf = false;
};

struct AnimatorLayerDef {
    std::string name;
    float weight = 1.0f;
    bool ikPass = false;
    int defaultState = 0;
    std::vector<AnimatorStateDef> states;
    std::vector<AnimatorTransitionDef> anyState;
    std::vector<std::vector<AnimatorTransitionDef>> fromState;  // per state

    int FindState(std::string_view stateName) const;
    // By the hash of the name or of "Layer.Name".
    int FindStateHash(int hash) const;
    std::string StateNames() const;
};

class AnimatorController : public Asset {
public:
    std::string file;
    std::shared_ptr<RigDefinition> rig;
    std::vector<AnimatorParameter> parameters;
    std::vector<AnimatorLayerDef> layers;

    int FindParameter(std::string_view name) const;

    // Reads a controller document; throws LoadError naming `file` and the JSON path.
    static std::shared_ptr<AnimatorController> Parse(const Json& j, const std::string& file);
    // Reads a controller file; null and `error` ("<file>: <json path>: <what>") on failure.
    static std::shared_ptr<AnimatorController> LoadFile(const std::string& path, std::string& error);
};

// The name hash used by HasState and AnimatorStateInfo (32-bit FNV-1a).
int AnimatorStringToHash(std::string_view name);

// An Animator's controller field does not fail the scene that names it: a broken controller is
// logged with the scene file, the field's path and the controller's own error, and the
// Animator stays empty (no states, every call a no-op).
template <>
struct Codec<AssetRef<AnimatorController>> {
    static FieldKind Kind() { return FieldKind::AssetRef; }
    static std::string TypeName() { return "AnimatorController"; }
    static Json Save(const AssetRef<AnimatorController>& r, const SaveContext& ctx);
    static void Load(AssetRef<AnimatorController>& r, const Json& j, LoadContext& ctx, const std::string& path);
    static void Copy(const AssetRef<AnimatorController>& s, AssetRef<AnimatorController>& d, const RemapContext&) { d = s; }
};

}  // namespace nw
