#pragma once
// Marks a zombie's attack collider (hands, mouth): the player's health takes damageCount from a
// touch of it while the zombie above it is attacking. The collider becomes a trigger.
#include "engine/scene/Component.h"

namespace nw {

class DamagePlayer : public Component {
public:
    int damageCount = 0;

    void OnEnable() override;
};

}  // namespace nw
