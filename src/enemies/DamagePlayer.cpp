/*
 * Makes the collider on the same object a trigger on every enable; an object without one is left
 * alone.
 */
#include "src/enemies/DamagePlayer.h"

#include "engine/physics/Collider.h"
#include "engine/reflect/Register.h"
#include "engine/scene/GameObject.h"

namespace nw {

NW_REGISTER_COMPONENT(DamagePlayer, Component) { t.Field("damageCount", &DamagePlayer::damageCount); }

void DamagePlayer::OnEnable() {
    if (Collider* c = GetComponent<Collider>()) c->isTrigger = true;
}

}  // namespace nw
