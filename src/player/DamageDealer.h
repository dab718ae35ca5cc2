#pragma once
// Marks what deals damage on contact (a bullet, a melee weapon's collider) and how much.
#include "engine/physics/Rigidbody.h"
#include "engine/scene/Component.h"

namespace nw {

class DamageDealer : public Component {
public:
    Ref<Rigidbody> bulletRb;  // the body a shot launches; this object's own when not set
    int bulletDamage = 20;

    void Awake() override;
};

}  // namespace nw
