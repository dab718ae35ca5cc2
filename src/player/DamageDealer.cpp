/*
 * Registers the damage fields and, on waking, looks up the body on the same object only if none
 * was assigned.
 */
#include "src/player/DamageDealer.h"

#include "engine/reflect/Register.h"

namespace nw {

NW_REGISTER_COMPONENT(DamageDealer, Component) {
    t.Field("bulletRb", &DamageDealer::bulletRb);
    t.Field("bulletDamage", &DamageDealer::bulletDamage);
}

void DamageDealer::Awake() {
    if (!bulletRb) bulletRb = Ref<Rigidbody>(GetComponent<Rigidbody>());
}

}  // namespace nw
