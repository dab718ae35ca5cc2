#pragma once
// The humanoid vocabulary shared by rigs, the Animator's bone lookups and its IK goals.
#include <optional>
#include <string_view>

namespace nw {

// Bones a humanoid rig may map; rigs name theirs in `"human": "LeftHand"`.
enum class HumanBodyBones {
    Hips = 0,
    LeftUpperLeg,
    RightUpperLeg,
    LeftLowerLeg,
    RightLowerLeg,
    LeftFoot,
    RightFoot,
    Spine,
    Chest,
    Neck,
    Head,
    LeftShoulder,
    RightShoulder,
    LeftUpperArm,
    RightUpperArm,
    LeftLowerArm,
    RightLowerArm,
    LeftHand,
    RightHand,
    LastBone  // count; also "no human bone"
};

// The four limb ends the IK pass can pin.
enum class AvatarIKGoal { LeftFoot = 0, RightFoot = 1, LeftHand = 2, RightHand = 3 };
inline constexpr int kIKGoalCount = 4;

const char* HumanBoneName(HumanBodyBones bone);
std::optional<HumanBodyBones> HumanBoneFromName(std::string_view name);

// The three bones of the limb a goal moves: the root joint, the middle joint, the end.
struct IKChain {
    HumanBodyBones upper, middle, end;
};
IKChain ChainOf(AvatarIKGoal goal);

}  // namespace nw
