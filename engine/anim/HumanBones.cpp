/*
 * Converts humanoid bones to and from text through one table indexed by enum value, and gives each
 * limb goal its three joints for IK.
 */
#include "engine/anim/HumanBones.h"

#include <array>

namespace nw {

namespace {
// The entries must keep the order of HumanBodyBones: Spine has the value 7, so "Spine" has to sit
// at index 7.
constexpr std::array<const char*, static_cast<size_t>(HumanBodyBones::LastBone) + 1> kNames = {
    "Hips",          "LeftUpperLeg",  "RightUpperLeg", "LeftLowerLeg", "RightLowerLeg", "LeftFoot",
    "RightFoot",     "Spine",         "Chest",         "Neck",         "Head",          "LeftShoulder",
    "RightShoulder", "LeftUpperArm",  "RightUpperArm", "LeftLowerArm", "RightLowerArm", "LeftHand",
    "RightHand",     "LastBone"};
}

const char* HumanBoneName(HumanBodyBones bone) {
    const auto i = static_cast<size_t>(bone);
    return i < kNames.size() ? kNames[i] : "LastBone";
}

std::optional<HumanBodyBones> HumanBoneFromName(std::string_view name) {
    // Stops one short of the table, so the text "LastBone" gives nullopt and cannot be taken for a
    // real bone.
    for (size_t i = 0; i + 1 < kNames.size(); ++i)
        if (name == kNames[i]) return static_cast<HumanBodyBones>(i);
    return std::nullopt;
}

IKChain ChainOf(AvatarIKGoal goal) {
    using B = HumanBodyBones;
    switch (goal) {
        case AvatarIKGoal::LeftFoot: return {B::LeftUpperLeg, B::LeftLowerLeg, B::LeftFoot};
        case AvatarIKGoal::RightFoot: return {B::RightUpperLeg, B::RightLowerLeg, B::RightFoot};
        case AvatarIKGoal::LeftHand: return {B::LeftUpperArm, B::LeftLowerArm, B::LeftHand};
        case AvatarIKGoal::RightHand: return {B::RightUpperArm, B::RightLowerArm, B::RightHand};
    }
    // Reached only when goal holds a value outside the enum.
    return {B::RightUpperArm, B::RightLowerArm, B::RightHand};
}

}  // namespace nw
