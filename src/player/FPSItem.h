#pragma once
// The data of one thing the first-person hands can hold (fists, knife, axe, handgun, torch):
// the model to spawn and the bone it goes on, the hands' and the model's animation states for
// each pose, where the hands sit in front of the camera, how they bounce while walking, and the
// attack sequence with its timed events. A content asset (content/items/NAME.item.json), shared
// by reference; the hands controller reads it, nothing writes it.
//
// File format: the FPSItem fields by name, each optional, plus an optional "name" (the name
// shown in selection lists; the file name up to its first dot otherwise):
//   { "ItemPrefab": {"asset": "content/templates/player_item_knife.json"},
//     "IdlePose": {"HandsAnimationStateName": "Idle", "PositionOffset": [0, -0.02, 0]},
//     "AttackAnimations": [ {"HandsAnimatorAttackStateName": "Stab", "AttackAnimationLength": 0.5,
//                            "AnimationEvents": [ {"EventMessage": "Hit", "EventPosition": 0.4} ]} ] }
#include <memory>
#include <string>
#include <vector>

#include "engine/base/Math.h"
#include "engine/reflect/Reflect.h"
#include "engine/scene/Assets.h"
#include "engine/scene/SceneLoader.h"

namespace nw {

class FPSItem : public Asset {
public:
    NW_RECORD;

    // A named point of a timed animation.
    struct AnimationEvent {
        NW_RECORD;
        std::string EventMessage = "Animation Event";
        float EventPosition = 0.5f;  // fraction of the animation's length
    };

    // How the hands sit and move in one pose.
    struct ItemPose {
        NW_RECORD;
        std::string HandsAnimationStateName;
        std::string ItemAnimationStateName;
        float AnimationStateBlendTime = 0.1f;
        Vector3 PositionOffset;
        Vector3 EulerOffset;
        float TransformSmoothDampTime = 0.1f;
        float MovementBounceStrength_Horizontal = 1;
        float MovementBounceStrength_Vertical = 1;
        float MovementBounceSpeed = 12;  // radians per second
    };

    // A pose that lasts a fixed time and fires events on the way (the reload).
    struct AnimatedItemPose : ItemPose {
        NW_RECORD;
        float AnimationLength = 1;
        std::vector<AnimationEvent> AnimationEvents;
    };

    // One attack of the sequence.
    struct AttackAnimationSettings {
        NW_RECORD;
        std::string HandsAnimatorAttackStateName;
        std::string ItemAnimatorAttackStateName;
        float AttackAnimationLength = 1;
        float AttackAnimationBlendTime = 0;
        std::vector<AnimationEvent> AnimationEvents;
    };

    AssetRef<ObjectTemplate> ItemPrefab;
    std::string HandsPivotBoneTransformName = "WeaponPivot";
    std::string ItemAnimatorTimeParameter = "AnimationTime";
    std::vector<AttackAnimationSettings> AttackAnimations;
    float MovementBounceVelocityLimit = 3;
    float MovementBounceSpringStiffness = 250;
    float MovementBounceSpringDamping = 30;
    ItemPose IdlePose;
    ItemPose RunPose;
    ItemPose AimPose;
    AnimatedItemPose ReloadPose;

    // Shown in selection lists.
    const std::string& name() const { return name_; }
    void SetName(std::string n) { name_ = std::move(n); }

    // Reads an item document; throws LoadError naming `file` and the JSON path. Lengths and the
    // bounce limit divide in the hands controller, so they must be above 0.
    static std::shared_ptr<FPSItem> Parse(const Json& j, const std::string& file);
    // Reads an item file; null and `error` set when it is broken.
    static std::shared_ptr<FPSItem> LoadFile(const std::string& path, std::string& error);

private:
    std::string name_;
};

}  // namespace nw
