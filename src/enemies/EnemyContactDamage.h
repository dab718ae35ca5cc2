#pragma once
// The dog's jaws and the doctor's hands. The player's health only takes contact damage from a
// zombie's hands (a DamagePlayer under an AIPlayer in its attack), so these two enemies hurt the
// player through this instead: a touch of the player while the enemy above is in its attack
// takes damageCount off the player's health, on the same one-second cooldown as zombie hands.
#include "engine/scene/Component.h"

namespace nw {

class EnemyContactDamage : public Component {
public:
    int damageCount = 10;

    void OnEnable() override;
    void OnTriggerEnter(Collider* other) override;
    void OnTriggerStay(Collider* other) override;

    // The dog or doctor above this collider is in its attack.
    bool OwnerAttacking() const;

private:
    void Touch(Collider* other);
};

}  // namespace nw
