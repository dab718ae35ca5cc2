#pragma once
// Pins a humanoid character's hands and feet to four target objects through its animation state
// machine's IK pass, and switches the character's ragdoll bodies and colliders on or off.
#include "engine/anim/Animator.h"
#include "engine/physics/Rigidbody.h"
#include "engine/reflect/Reflect.h"
#include "engine/scene/Component.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Transform.h"

namespace nw {

class IKControl : public Component {
public:
    // The four targets, each optional.
    struct IKPointsClass {
        NW_RECORD;
        Ref<Transform> rightHand;
        Ref<Transform> leftHand;
        Ref<Transform> rightFoot;
        Ref<Transform> leftFoot;
    };

    Ref<Animator> animator;          // taken from `player` when created
    static Ref<IKControl> instance;  // the first one created
    bool ikActive = false;
    float RestTime = 5;              // unused
    IKPointsClass IKPoints;
    Ref<GameObject> player;          // the character's root
    Ref<Rigidbody> bikeRigidbody;    // unused
    float timer = 0, steer = 0, speed = 0, groundedTime = 0;  // unused
    bool grounded = true;            // unused

    // active false: bodies kinematic and colliders off; true: simulated, colliders on.
    void DisableRagdoll(bool active);

    void Awake() override;
    void OnAnimatorIK(int layer) override;
};

}  // namespace nw
