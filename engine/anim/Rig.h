#pragma once
// Procedural rigs: a rig definition (content/anim/*.rig.json) lists bones with their rest
// placement, the humanoid bone each one stands for, a box to draw on it, the bend direction of
// each limb for IK, and the rig's named clips (its poses). Binding a rig to an object finds or
// creates the bones as child objects, so a copied object keeps and reuses its bones.
//
// Rig file format:
//   { "name": "humanoid",
//     "bones": [ { "name": "Hips", "position": [0, 0.95, 0], "rotation": [0, 0, 0],
//                  "human": "Hips", "box": [0.32, 0.14, 0.18], "boxCenter": [0, 0, 0],
//                  "color": [0.4, 0.5, 0.4, 1] },
//                { "name": "Spine", "parent": "Hips", "position": [0, 0.1, 0], ... } ],
//     "poles": { "LeftHand": [0, 0, -1], "LeftFoot": [0, 0, 1], ... },
//     "clips": { "Idle": { clip, see AnimationClip.h }, ... } }
// Parents come before their children; bone names are unique. Poles are directions in the
// animated object's space toward which the elbow or knee bends.
#include <array>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/anim/AnimationClip.h"
#include "engine/anim/HumanBones.h"
#include "engine/base/Math.h"
#include "engine/scene/Assets.h"
#include "engine/scene/Component.h"
#include "engine/scene/Object.h"

namespace nw {

class GameObject;
class Transform;

struct RigBoneDef {
    std::string name;
    int parent = -1;  // index into bones, -1 for the animated object itself
    Vector3 position;
    Quaternion rotation;
    HumanBodyBones human = HumanBodyBones::LastBone;
    Vector3 boxSize{0.1f, 0.1f, 0.1f};
    Vector3 boxCenter;
    Color color{0.6f, 0.6f, 0.6f, 1.0f};
};

class RigDefinition : public Asset {
public:
    std::string name;
    std::vector<RigBoneDef> bones;
    std::vector<std::string> boneNames;  // same order as bones
    std::array<Vector3, kIKGoalCount> poles{};  // per AvatarIKGoal
    std::map<std::string, std::shared_ptr<AnimationClip>, std::less<>> clips;

    int FindBone(std::string_view boneName) const;
    std::shared_ptr<AnimationClip> FindClip(std::string_view clipName) const;
    std::string ClipNames() const;  // "Idle, Walk, Run" for messages

    // Reads a rig document; throws LoadError naming `file` and the JSON path.
    static std::shared_ptr<RigDefinition> Parse(const Json& j, const std::string& file);
    // Reads a rig file ("content/anim/humanoid.rig.json"); null and `error` set on failure.
    static std::shared_ptr<RigDefinition> LoadFile(const std::string& path, std::string& error);
};

// Marks a bone object made by a rig, with the box the renderer draws on it.
class RigBone : public Component {
public:
    HumanBodyBones humanBone = HumanBodyBones::LastBone;
    Vector3 boxSize{0.1f, 0.1f, 0.1f};
    Vector3 boxCenter;  // in the bone's space
    Color color{0.6f, 0.6f, 0.6f, 1.0f};

    // The box's placement in the world: a unit cube scaled by boxSize around boxCenter.
    Matrix4x4 BoxMatrix() const;
};

// The bones one animated object drives: bound from a rig definition and from bone names its
// clips use. Holds weak references only; a bone destroyed by game code is skipped.
class RigInstance {
public:
    // Finds the definition's bones under `root` by name, creating the missing ones at their
    // rest placement. A null definition binds nothing (bones then come from clip names only).
    void Bind(GameObject* root, const RigDefinition* definition);
    void Clear();

    // Index of a bone by name; a descendant of the root with that name is bound on first
    // request. -1 when there is none.
    int Resolve(std::string_view boneName);
    // Track -> bone index for a clip (missing bones map to -1).
    std::vector<int> BindClip(const AnimationClip& clip);

    size_t size() const { return bones_.size(); }
    Transform* Bone(int index) const;
    const std::string& BoneName(int index) const { return names_[static_cast<size_t>(index)]; }
    const std::vector<BoneLocal>& rest() const { return rest_; }
    int HumanIndex(HumanBodyBones bone) const;
    Transform* HumanBone(HumanBodyBones bone) const;
    Vector3 Pole(AvatarIKGoal goal) const;
    GameObject* root() const;
    const RigDefinition* definition() const { return definition_; }
    bool bound() const { return bound_; }

    // Writes the pose into the bones' local placement; a bone whose value did not change is
    // left alone so its cached matrices stay valid.
    void Write(const BoneLocal* pose) const;
    // The bones' current local placement.
    void Read(BoneLocal* pose) const;

private:
    Ref<GameObject> root_;
    const RigDefinition* definition_ = nullptr;
    std::vector<Ref<Transform>> bones_;
    std::vector<std::string> names_;
    std::vector<BoneLocal> rest_;
    std::array<int, static_cast<size_t>(HumanBodyBones::LastBone)> human_{};
    std::array<Vector3, kIKGoalCount> poles_{};
    bool bound_ = false;
};

}  // namespace nw
