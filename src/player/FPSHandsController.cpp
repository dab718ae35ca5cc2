/*
 * Runs the held item's whole cycle in one LateUpdate pass: swap the model, read keys, choose a
 * pose, place the hands, then ask the animators for the pose's states. Attack and reload routines
 * take over the animators while they run, and the pass leaves the animation states to them. Both
 * routines share the list of fired events and the remembered state names, so at most one may run;
 * stopActiveCoroutines is called before either is started. The chosen pose is a bare pointer into
 * the held item's asset and has to be renewed whenever the item changes.
 */
#include "src/player/FPSHandsController.h"

#include <algorithm>
#include <memory>

#include "engine/base/Log.h"
#include "engine/input/Input.h"
#include "engine/reflect/Register.h"
#include "engine/scene/GameObject.h"
#include "engine/time/Engine.h"
#include "engine/time/Time.h"

namespace nw {

// The routine handles and the pose pointer are not registered themselves; they are exposed as two
// flags and a pose name.
NW_REGISTER_COMPONENT(FPSHandsController, Component) {
    using C = FPSHandsController;
    t.Field("heldItem", &C::heldItem);
    t.Field("aimKey", &C::aimKey);
    t.Field("shootKey", &C::shootKey);
    t.Field("reloadKey", &C::reloadKey);
    t.Field("IsAiming", &C::IsAiming);
    t.Field("itemAims", &C::itemAims);
    t.Field("handsAnimatorTimeParameter", &C::handsAnimatorTimeParameter);
    t.Field("fpsCharacterController", &C::fpsCharacterController);
    t.Field("handsParentTransform", &C::handsParentTransform);
    t.Field("handsTransform", &C::handsTransform);
    t.Field("handsAnimator", &C::handsAnimator);
    t.Field("OnAnimationEvent", &C::OnAnimationEvent);
    t.Field("currentAttackAnimationIndex", &C::currentAttackAnimationIndex);
    t.Field("movementBouncePositionOffset", &C::movementBouncePositionOffset);
    t.Field("handsPositionOffset", &C::handsPositionOffset);
    t.Field("handsPositionVelocity", &C::handsPositionVelocity);
    t.Field("handsEulerOffset", &C::handsEulerOffset);
    t.Field("handsEulerVelocity", &C::handsEulerVelocity);
    t.Field("currentHandsAnimationState", &C::currentHandsAnimationState);
    t.Field("currentItemAnimationState", &C::currentItemAnimationState);
    t.Field("heldItemPreviousFrame", &C::heldItemPreviousFrame);
    t.Field("heldItemTransform", &C::heldItemTransform);
    t.Field("heldItemAnimator", &C::heldItemAnimator);
    t.Property<std::string>("currentHandsPose", &C::CurrentHandsPoseName, &C::WriteCurrentHandsPose);
    t.Field("handsChildTransforms", &C::handsChildTransforms);
    t.Field("triggeredAnimationEvents", &C::triggeredAnimationEvents);
    t.Field("canAttack", &C::canAttack);
    t.Property<bool>("IsAttacking", &C::IsAttacking, &C::WriteIsAttacking);
    t.Property<bool>("IsReloading", &C::IsReloading, &C::WriteIsReloading);
    t.Method("SetHeldItem", &C::SetHeldItem);
    t.Method("DebugLogAnimationEvent", &C::DebugLogAnimationEvent);
    t.Method("ActiveAttack", &C::ActiveAttack);
}

namespace {
constexpr const char* kClass = "FPSHandsController";
// Counted from the start of an attack, not its end, so the next shot can cut off an animation
// longer than this.
constexpr float kAttackCooldown = 0.5f;
}  // namespace

// A set handle alone does not prove that its routine is still going, so the scheduler is asked.
// Without a current engine nothing counts as running.
bool FPSHandsController::routineRunning(const RoutineHandle& handle) const {
    if (!handle) return false;
    Engine* engine = Engine::CurrentOrNull();
    return engine && engine->routines().IsRunning(handle);
}

bool FPSHandsController::IsAttacking() const { return routineRunning(attackCoroutine); }
bool FPSHandsController::IsReloading() const { return routineRunning(reloadCoroutine); }

std::string FPSHandsController::CurrentHandsPoseName() const {
    const FPSItem* item = heldItem.get();
    // Poses are told apart by address. Between SetHeldItem and the next pass the pointer still
    // belongs to the previous item, matches none of the new one's poses and gives an empty name.
    if (!item || !currentHandsPose) return {};
    if (currentHandsPose == &item->IdlePose) return "IdlePose";
    if (currentHandsPose == &item->RunPose) return "RunPose";
    if (currentHandsPose == &item->AimPose) return "AimPose";
    if (currentHandsPose == &item->ReloadPose) return "ReloadPose";
    return {};
}

void FPSHandsController::WriteIsAttacking(bool) { Log::Warning(std::string(kClass) + ": IsAttacking is read-only", this); }
void FPSHandsController::WriteIsReloading(bool) { Log::Warning(std::string(kClass) + ": IsReloading is read-only", this); }
void FPSHandsController::WriteCurrentHandsPose(std::string) {
    Log::Warning(std::string(kClass) + ": currentHandsPose is read-only", this);
}

void FPSHandsController::DebugLogAnimationEvent(const std::string& animationEvent) {
    Log::Info(std::string(kClass) + ".DebugLogAnimationEvent(): " + animationEvent, this);
}

void FPSHandsController::ActiveAttack() { canAttack = true; }

// The order matters: the item swap comes first so that keys and pose apply to the new item, keys
// come before the pose so that a fresh aim or attack shows in the same frame, and bounce and
// placement read the pose just chosen.
void FPSHandsController::LateUpdate() {
    validateHeldItem();
    updateInput();
    updateHandsPose();
    updateMovementBounce(Time::deltaTime());
    updateHandsPosition();
    // Once a routine has ended, the remembered state is still the attack's or reload's, so a pose
    // with a different state name makes these calls blend back to it.
    if (!IsAttacking() && !IsReloading() && currentHandsPose) {
        playHandsAnimation(currentHandsPose->HandsAnimationStateName, currentHandsPose->AnimationStateBlendTime);
        playItemAnimation(currentHandsPose->ItemAnimationStateName, currentHandsPose->AnimationStateBlendTime);
    }
}

// Rebuilds everything tied to the item when the reference changes. The attack cooldown is not
// reset, so swapping items does not allow an earlier shot.
void FPSHandsController::validateHeldItem() {
    if (heldItem.get() == heldItemPreviousFrame.get()) return;
    // Stopping a reload here also lets updateHandsPose, later in this pass, replace the pose
    // pointer that leads into the old item.
    stopActiveCoroutines();
    if (Transform* model = heldItemTransform.get()) Destroy(model->gameObject());
    heldItemTransform.reset();
    heldItemAnimator.reset();
    // So the next pose's states are asked for afresh, even under an unchanged name.
    currentHandsAnimationState.clear();
    currentItemAnimationState.clear();
    // Stored before the early returns below, so an item without a model, or one that fails to
    // spawn, is handled once and not again on the next frame.
    heldItemPreviousFrame = heldItem;

    const FPSItem* item = heldItem.get();
    if (!item || !item->ItemPrefab) return;
    // Spawned without a parent and attached afterwards; if the bone is missing, the model stays
    // unattached and a warning is logged.
    GameObject* model = item->ItemPrefab->Spawn(nullptr);
    if (!model) return;  // the spawn has said what was wrong with the template
    heldItemTransform = Ref<Transform>(model->transform());
    heldItemAnimator = Ref<Animator>(model->GetComponentInChildren<Animator>(true));
    if (Transform* bone = getHandsBoneTransform(item->HandsPivotBoneTransformName))
        model->transform()->SetParent(bone, false);  // the model's authored local placement
    else
        Log::Warning(std::string(kClass) + ".validateHeldItem(): hands pivot bone not found with name " +
                         item->HandsPivotBoneTransformName,
                     gameObject());
}

// Gathers the whole rig into the scratch list, then searches it by name. Returns null when there
// is no rig or no match.
Transform* FPSHandsController::getHandsBoneTransform(const std::string& boneName) {
    Transform* root = handsTransform.get();
    if (!root) return nullptr;
    root->gameObject()->VisitHierarchy(true, [this](const GameObject* go) {
        handsChildTransforms.emplace_back(go->transform());
        return true;
    });
    Transform* found = nullptr;
    // Where names repeat, the first one visited wins.
    for (const Ref<Transform>& t : handsChildTransforms) {
        if (t && t->gameObject()->name() == boneName) {
            found = t.get();
            break;
        }
    }
    // The visit appends, so entries left here would be searched again next time, ahead of the new
    // ones.
    handsChildTransforms.clear();
    return found;
}

void FPSHandsController::updateInput() {
    const FPSItem* item = heldItem.get();
    if (!item) return;
    // A press during the cooldown is dropped, not queued, because GetKeyDown reports just the
    // frame of the press.
    if (!item->AttackAnimations.empty() && Input::GetKeyDown(shootKey) && canAttack) {
        canAttack = false;
        Invoke("ActiveAttack", kAttackCooldown, [this] { ActiveAttack(); });
        // A shot breaks off a running reload as well as the previous attack.
        stopActiveCoroutines();
        attackCoroutine = StartCoroutine(coroutine_updateAttackAnimation(currentAttackAnimationIndex));
        // Steps to the next attack and wraps: three attacks play as 0, 1, 2, 0. The routine sets
        // the index back to 0 when it runs to its end, so the series goes on just while shots
        // interrupt each other. With a 0.8 s attack, a second shot at 0.6 s plays attack 1, but
        // one at 1.0 s plays attack 0 again.
        ++currentAttackAnimationIndex;
        if (currentAttackAnimationIndex >= static_cast<int>(item->AttackAnimations.size())) currentAttackAnimationIndex = 0;
    }
    // Checked after shooting, so when both keys go down in one frame the reload wins, and the
    // cooldown of the cancelled attack still runs. Pressing again during a reload restarts it.
    if (Input::GetKeyDown(reloadKey)) {
        stopActiveCoroutines();
        currentAttackAnimationIndex = 0;
        reloadCoroutine = StartCoroutine(coroutine_updateAnimatedPose(&item->ReloadPose));
    }
    if (Input::GetKeyDown(aimKey)) IsAiming = true;
    if (Input::GetKeyUp(aimKey)) IsAiming = itemAims;
}

void FPSHandsController::updateHandsPose() {
    if (IsReloading()) return;  // the reload routine holds its own pose
    // Cleared first, so empty hands end up with no pose and no pointer into an item that was put
    // away.
    currentHandsPose = nullptr;
    const FPSItem* item = heldItem.get();
    if (!item) return;
    currentHandsPose = IsAiming ? &item->AimPose : &item->IdlePose;
    // Running outranks aiming; attacking outranks running.
    const FPSCharacterController* body = fpsCharacterController.get();
    if (!IsAttacking() && body && body->IsRunning()) currentHandsPose = &item->RunPose;
}

void FPSHandsController::updateMovementBounce(float deltaTime) {
    const FPSCharacterController* body = fpsCharacterController.get();
    const FPSItem* item = heldItem.get();
    const FPSItem::ItemPose* pose = currentHandsPose;
    if (!body || !item || !pose) return;
    const float t = Time::time();
    const float w = pose->MovementBounceSpeed;
    // The sideways term runs at half the vertical frequency: a figure-of-eight while walking.
    const Vector2 drive{2.0f * (0.5f - Mathf::Cos(0.5f * w * t)) * pose->MovementBounceStrength_Horizontal,
                        Mathf::Sin(w * t) * pose->MovementBounceStrength_Vertical};
    const float limit = item->MovementBounceVelocityLimit;
    // Scales the drive by ground speed up to the limit: speed 2 with limit 4 gives 0.5, and
    // anything above 4 gives 1. In the air the speed is 0, so just the spring acts and the offset
    // dies away. The limit is a divisor and must be above 0.
    const float k = Mathf::Min(body->GetMoveVelocityMagnitude(), limit) / limit;
    Vector2& offset = movementBouncePositionOffset;
    offset += drive * deltaTime * k;
    // The spring pulls the offset back by (K + D dt) dt of itself. Taken as an explicit step that
    // overshoots and grows without bound once K dt passes 2 (4.2 at 60 fps with the default
    // stiffness), so it is taken implicitly: the same pull for small steps, never unstable.
    const float pull = (item->MovementBounceSpringStiffness + item->MovementBounceSpringDamping * deltaTime) * deltaTime;
    // With a pull of 4.2 this keeps 1 / 5.2, about 19 %, of the offset; the explicit step would
    // have multiplied it by 1 - 4.2 = -3.2.
    offset = offset / (1.0f + pull);
}

void FPSHandsController::updateHandsPosition() {
    Transform* hands = handsTransform.get();
    if (!hands) {
        Log::Warning(std::string(kClass) + ".updateHandsPosition(): handsTransform == null - exiting early", gameObject());
        return;
    }
    Transform* reference = handsParentTransform.get();
    if (!reference) {
        Log::Warning(std::string(kClass) + ".updateHandsPosition(): handsParentTransform == null - exiting early", gameObject());
        return;
    }
    if (const FPSItem::ItemPose* pose = currentHandsPose) {
        const float dt = Time::deltaTime();
        // The velocity member carries over between frames, so a change of pose bends the motion
        // instead of restarting it.
        handsPositionOffset = Vector3::SmoothDamp(handsPositionOffset, pose->PositionOffset, handsPositionVelocity,
                                                  pose->TransformSmoothDampTime, Mathf::Infinity, dt);
        // Angles are smoothed as plain numbers without wrapping: going from 350 to 10 turns the
        // long way through 180, while -10 to 10 takes the short way. Author pose offsets with that
        // in mind.
        handsEulerOffset = Vector3::SmoothDamp(handsEulerOffset, pose->EulerOffset, handsEulerVelocity,
                                               pose->TransformSmoothDampTime, Mathf::Infinity, dt);
    } else {
        // Without a pose the offsets drop to zero at once, with no smoothing.
        handsPositionOffset = Vector3::zero();
        handsEulerOffset = Vector3::zero();
    }
    // The bounce is added after the smoothing, which would otherwise damp it, and it does not
    // touch depth.
    const Vector3 local{handsPositionOffset.x + movementBouncePositionOffset.x,
                        handsPositionOffset.y + movementBouncePositionOffset.y, handsPositionOffset.z};
    // The offsets are in the reference's own axes, so the hands keep their place in view as it
    // turns.
    hands->SetPositionAndRotation(reference->position() + reference->TransformVector(local),
                                  reference->rotation() * Quaternion::Euler(handsEulerOffset));
}

void FPSHandsController::playHandsAnimation(const std::string& animationStateName, float blendTime) {
    Animator* animator = handsAnimator.get();
    // Called on each frame with the same name, so without this test the blend would restart
    // constantly. An attack that reuses the current state name gets no new blend; its progress
    // parameter simply starts over.
    if (!animator || animationStateName == currentHandsAnimationState) return;
    // Remembered before the check, so a missing state warns once per change, not every frame.
    currentHandsAnimationState = animationStateName;
    if (animator->HasState(0, animationStateName))
        animator->CrossFadeInFixedTime(animationStateName, blendTime, 0);
    else
        Log::Warning(std::string(kClass) + ".playHandsAnimation(): hands animator does not have state '" + animationStateName + "'",
                     gameObject());
}

// Remembers its state apart from the hands, because the item may have no animator or lack a state
// that the hands have.
void FPSHandsController::playItemAnimation(const std::string& animationStateName, float blendTime) {
    Animator* animator = heldItemAnimator.get();
    if (!animator || animationStateName == currentItemAnimationState) return;
    currentItemAnimationState = animationStateName;
    if (animator->HasState(0, animationStateName))
        animator->CrossFadeInFixedTime(animationStateName, blendTime, 0);
    else
        Log::Warning(std::string(kClass) + ".playItemAnimation(): item animator does not have state '" + animationStateName + "'",
                     gameObject());
}

// Clearing the handles makes IsAttacking and IsReloading false at once. The attack index is left
// alone, which is what lets an interrupting shot continue the series.
void FPSHandsController::stopActiveCoroutines() {
    if (attackCoroutine) StopCoroutine(attackCoroutine);
    attackCoroutine = RoutineHandle();
    if (reloadCoroutine) StopCoroutine(reloadCoroutine);
    reloadCoroutine = RoutineHandle();
}

void FPSHandsController::advanceTimedAnimation(float progress, const std::vector<FPSItem::AnimationEvent>& events) {
    if (Animator* animator = handsAnimator.get()) animator->SetFloat(handsAnimatorTimeParameter, progress);
    if (Animator* animator = heldItemAnimator.get())
        if (const FPSItem* item = heldItem.get()) animator->SetFloat(item->ItemAnimatorTimeParameter, progress);
    // Events fire in list order, not by position, and a long frame can fire several at once.
    for (size_t i = 0; i < events.size(); ++i) {
        const int index = static_cast<int>(i);
        if (std::find(triggeredAnimationEvents.begin(), triggeredAnimationEvents.end(), index) != triggeredAnimationEvents.end())
            continue;
        if (progress < events[i].EventPosition) continue;
        // Recorded by index, so an event fires once per routine run even though progress stays
        // past its position; two events with the same message still both fire.
        triggeredAnimationEvents.push_back(index);
        OnAnimationEvent.Invoke(events[i].EventMessage);
    }
}

Routine FPSHandsController::coroutine_updateAttackAnimation(int attackAnimationIndex) {
    // Holding the asset keeps the settings alive for the whole attack.
    const std::shared_ptr<FPSItem> item = heldItem.shared();
    // No item or an index out of range ends the routine before it touches the animators.
    if (!item || attackAnimationIndex < 0 || attackAnimationIndex >= static_cast<int>(item->AttackAnimations.size())) {
        attackCoroutine = RoutineHandle();
        co_return;
    }
    const FPSItem::AttackAnimationSettings& settings = item->AttackAnimations[static_cast<size_t>(attackAnimationIndex)];
    triggeredAnimationEvents.clear();
    playHandsAnimation(settings.HandsAnimatorAttackStateName, settings.AttackAnimationBlendTime);
    playItemAnimation(settings.ItemAnimatorAttackStateName, settings.AttackAnimationBlendTime);
    float timer = 0;
    for (;;) {
        // Tested before advancing, so a length of 0 ends here without a division by zero and
        // without firing events. The last advance may pass 1: at length 1 s, 0.98 + 0.03 gives
        // 1.01, so an event placed at 1.0 still fires. Emptying the hands also ends the attack.
        if (timer >= settings.AttackAnimationLength || !heldItem) {
            attackCoroutine = RoutineHandle();
            currentAttackAnimationIndex = 0;
            co_return;
        }
        timer += Time::deltaTime();
        advanceTimedAnimation(timer / settings.AttackAnimationLength, settings.AnimationEvents);
        co_await NextFrame();
    }
}

// The reload counterpart of the attack routine, with the same timing and the same handling of
// events.
Routine FPSHandsController::coroutine_updateAnimatedPose(const FPSItem::AnimatedItemPose* animatedPose) {
    // The pose argument points into this asset, so the shared reference has to live as long as the
    // routine does.
    const std::shared_ptr<FPSItem> item = heldItem.shared();
    // Stays in force for the whole reload because updateHandsPose returns early meanwhile; the
    // hands therefore move to the reload offset.
    currentHandsPose = animatedPose;
    triggeredAnimationEvents.clear();
    playHandsAnimation(animatedPose->HandsAnimationStateName, animatedPose->AnimationStateBlendTime);
    playItemAnimation(animatedPose->ItemAnimationStateName, animatedPose->AnimationStateBlendTime);
    float timer = 0;
    for (;;) {
        if (timer >= animatedPose->AnimationLength || !heldItem) {
            // With the handle cleared, the next updateHandsPose goes back to choosing between
            // idle, aim and run.
            reloadCoroutine = RoutineHandle();
            co_return;
        }
        timer += Time::deltaTime();
        advanceTimedAnimation(timer / animatedPose->AnimationLength, animatedPose->AnimationEvents);
        co_await NextFrame();
    }
}

}  // namespace nw
