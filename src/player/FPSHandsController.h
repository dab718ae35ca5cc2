#pragma once
// The first-person hands and the item they hold. After all frame updates it notices a change of
// the held item and spawns the item's model onto the hands' pivot bone, reads the aim, shoot
// and reload keys, picks the pose (idle, aim or run), smooths the hands toward that pose's
// offset from their reference object with a spring-damped bounce driven by the body's speed,
// and keeps the hands' and the item's state machines in the pose's states. Attacks and reloads
// are timed routines driving both state machines through a normalized-time parameter and
// firing the item's named events at set fractions of their length.
#include <string>
#include <vector>

#include "engine/anim/Animator.h"
#include "engine/base/Math.h"
#include "engine/input/KeyCode.h"
#include "engine/scene/Assets.h"
#include "engine/scene/Component.h"
#include "engine/scene/Transform.h"
#include "engine/time/Routine.h"
#include "src/player/FPSCharacterController.h"
#include "src/player/FPSItem.h"
#include "src/player/MessageEventList.h"

namespace nw {

class FPSHandsController : public Component {
public:
    // ---- authored settings
    AssetRef<FPSItem> heldItem;
    KeyCode aimKey = KeyCode::Mouse1;
    KeyCode shootKey = KeyCode::Mouse0;
    KeyCode reloadKey = KeyCode::R;
    bool IsAiming = false;
    // The held item aims by itself (the handgun, set by the player hub): letting go of the aim
    // key goes back to this instead of dropping the aim.
    bool itemAims = false;
    std::string handsAnimatorTimeParameter = "AnimationTime";
    Ref<FPSCharacterController> fpsCharacterController;  // optional: no run pose, no bounce
    Ref<Transform> handsParentTransform;                 // what the hands follow
    Ref<Transform> handsTransform;                       // root of the hands rig
    Ref<Animator> handsAnimator;                         // optional
    MessageEventList OnAnimationEvent;                   // raised with each event's message

    // ---- run-time state
    int currentAttackAnimationIndex = 0;
    Vector2 movementBouncePositionOffset;
    Vector3 handsPositionOffset;
    Vector3 handsPositionVelocity;
    Vector3 handsEulerOffset;
    Vector3 handsEulerVelocity;
    std::string currentHandsAnimationState;
    std::string currentItemAnimationState;
    AssetRef<FPSItem> heldItemPreviousFrame;
    Ref<Transform> heldItemTransform;
    Ref<Animator> heldItemAnimator;
    const FPSItem::ItemPose* currentHandsPose = nullptr;  // a pose of the held item, or none
    RoutineHandle attackCoroutine;
    RoutineHandle reloadCoroutine;
    std::vector<Ref<Transform>> handsChildTransforms;  // scratch for the bone search
    std::vector<int> triggeredAnimationEvents;
    bool canAttack = true;

    // ---- what others read and call
    bool IsAttacking() const;
    bool IsReloading() const;
    // Takes effect at the next after-update pass.
    void SetHeldItem(const AssetRef<FPSItem>& item) { heldItem = item; }
    void DebugLogAnimationEvent(const std::string& animationEvent);
    // The attack cooldown's end (a delayed call 0.5 s after each attack).
    void ActiveAttack();

    // Which of the held item's poses is in force: "IdlePose", "RunPose", "AimPose",
    // "ReloadPose", or empty for none.
    std::string CurrentHandsPoseName() const;

    void LateUpdate() override;

private:
    void validateHeldItem();
    void updateInput();
    void updateHandsPose();
    void updateMovementBounce(float deltaTime);
    void updateHandsPosition();
    Transform* getHandsBoneTransform(const std::string& boneName);
    void playHandsAnimation(const std::string& animationStateName, float blendTime);
    void playItemAnimation(const std::string& animationStateName, float blendTime);
    void stopActiveCoroutines();
    Routine coroutine_updateAttackAnimation(int attackAnimationIndex);
    Routine coroutine_updateAnimatedPose(const FPSItem::AnimatedItemPose* animatedPose);
    // Normalized progress to both state machines, then the events it has reached.
    void advanceTimedAnimation(float progress, const std::vector<FPSItem::AnimationEvent>& events);
    bool routineRunning(const RoutineHandle& handle) const;

public:
    // Setters of the read-only views above for reflection: a write is an authoring mistake
    // and is reported, not applied.
    void WriteIsAttacking(bool value);
    void WriteIsReloading(bool value);
    void WriteCurrentHandsPose(std::string value);
};

}  // namespace nw
