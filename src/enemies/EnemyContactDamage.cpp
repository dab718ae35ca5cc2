#include "src/enemies/EnemyContactDamage.h"

#include "engine/physics/Collider.h"
#include "engine/reflect/Register.h"
#include "engine/scene/GameObject.h"
#include "src/enemies/AIDog.h"
#include "src/enemies/DoctorAi.h"
#include "src/player/PlayerHealth.h"

namespace nw {

NW_REGISTER_COMPONENT(EnemyContactDamage, Component) { t.Field("damageCount", &EnemyContactDamage::damageCount); }

namespace {
// The player's own contact cooldown, shared so zombies, the dog and the doctor together hurt
// the player at most once a second.
constexpr float kPlayerContactCooldown = 1.0f;
}  // namespace

void EnemyContactDamage::OnEnable() {
    if (Collider* c = GetComponent<Collider>()) c->isTrigger = true;
}

bool EnemyContactDamage::OwnerAttacking() const {
    if (const AIDog* dog = GetComponentInParent<AIDog>()) return dog->IsBiting();
    if (const DoctorAi* doctor = GetComponentInParent<DoctorAi>()) {
        const AiPlayerHealth* health = doctor->healthManager.get();
        return doctor->shownState() == AnimState::Attack && !(health && health->isDead);
    }
    return false;
}

void EnemyContactDamage::OnTriggerEnter(Collider* other) { Touch(other); }
void EnemyContactDamage::OnTriggerStay(Collider* other) { Touch(other); }

void EnemyContactDamage::Touch(Collider* other) {
    if (!other) return;
    // The player's body only: the fists and weapons under it are not there to be bitten.
    PlayerHealth* health = other->gameObject()->GetComponent<PlayerHealth>();
    if (!health || !health->cantrigger || health->isDead || !OwnerAttacking()) return;
    health->TakeDamage(damageCount);
    health->cantrigger = false;
    health->Invoke("TriggerDelay", kPlayerContactCooldown, [health] { health->TriggerDelay(); });
}

}  // namespace nw
