/*
 * Feeds the animator's IK goals from target transforms in OnAnimatorIK, and separately switches
 * ragdoll physics. Awake takes the animator from player, and the IK pass then sets the goal
 * weights before copying each target's pose. ikActive chooses between following the targets and
 * releasing the right hand, while DisableRagdoll works on the hierarchy of player and leaves the
 * IK state alone.
 */
#include "src/player/IKControl.h"

#include "engine/physics/Collider.h"
#include "engine/reflect/Register.h"

namespace nw {

using IKPointsClass = IKControl::IKPointsClass;

NW_REGISTER_RECORD(IKPointsClass) {
    t.Field("rightHand", &IKPointsClass::rightHand);
    t.Field("leftHand", &IKPointsClass::leftHand);
    t.Field("rightFoot", &IKPointsClass::rightFoot);
    t.Field("leftFoot", &IKPointsClass::leftFoot);
}

NW_REGISTER_COMPONENT(IKControl, Component) {
    using C = IKControl;
    t.Field("animator", &C::animator);
    t.Field("ikActive", &C::ikActive);
    t.Field("RestTime", &C::RestTime);
    t.Field("IKPoints", &C::IKPoints);
    t.Field("player", &C::player);
    t.Field("bikeRigidbody", &C::bikeRigidbody);
    t.Field("timer", &C::timer);
    t.Field("steer", &C::steer);
    t.Field("speed", &C::speed);
    t.Field("groundedTime", &C::groundedTime);
    t.Field("grounded", &C::grounded);
    t.Method("DisableRagdoll", &C::DisableRagdoll);
}

Ref<IKControl> IKControl::instance;

void IKControl::Awake() {
    // With a player set, the lookup replaces any animator loaded from the scene, even when the
    // player has no Animator. Without a player, the loaded reference stays.
    if (GameObject* root = player.get()) animator = Ref<Animator>(root->GetComponent<Animator>());
    if (!instance) instance = Ref<IKControl>(this);
}

void IKControl::OnAnimatorIK(int) {
    GameObject* root = player.get();
    // The player's own Animator is looked up afresh, since animator may refer to a different one.
    // If it exists and is disabled, the whole pass is skipped.
    const Animator* own = root ? root->GetComponent<Animator>() : nullptr;
    Animator* a = animator.get();
    if (!a || (own && !own->enabled())) return;
    if (!ikActive) {
        // Only the right hand is let go.
        a->SetIKPositionWeight(AvatarIKGoal::RightHand, 0);
        a->SetIKRotationWeight(AvatarIKGoal::RightHand, 0);
        return;
    }
    for (AvatarIKGoal goal : {AvatarIKGoal::RightHand, AvatarIKGoal::LeftHand, AvatarIKGoal::RightFoot, AvatarIKGoal::LeftFoot}) {
        a->SetIKPositionWeight(goal, 1);
        a->SetIKRotationWeight(goal, 1);
    }
    const std::pair<AvatarIKGoal, const Ref<Transform>*> targets[] = {{AvatarIKGoal::LeftHand, &IKPoints.leftHand},
                                                                      {AvatarIKGoal::RightHand, &IKPoints.rightHand},
                                                                      {AvatarIKGoal::RightFoot, &IKPoints.rightFoot},
                                                                      {AvatarIKGoal::LeftFoot, &IKPoints.leftFoot}};
    for (const auto& [goal, target] : targets) {
        // A missing target is skipped, so this loop sets no pose for that goal.
        if (const Transform* t = target->get()) {
            a->SetIKPosition(goal, t->position());
            a->SetIKRotation(goal, t->rotation());
        }
    }
}

void IKControl::DisableRagdoll(bool active) {
    GameObject* root = player.get();
    if (!root) return;
    // The flag is inverted for the bodies and passed straight to the colliders: active true gives
    // kinematic false and enabled true.
    for (Rigidbody* body : root->GetComponentsInChildren<Rigidbody>(false)) body->SetIsKinematic(!active);
    for (Collider* collider : root->GetComponentsInChildren<Collider>(false)) collider->SetEnabled(active);
}

}  // namespace nw
