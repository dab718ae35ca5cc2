#pragma once
// A zombie's (or the doctor's) hit points. Weapon hits count only while the player's hands are in
// an attack, at most once per 0.3 s; each accepted hit shows the hit effect, lowers the bar and
// may push the body back. At zero the zombie dies: death effect on, bar hidden, removal timer
// started, the "Enemy Died" toast, the death event.
#include "engine/events/EventList.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/ParticleEffect.h"
#include "engine/scene/Component.h"
#include "engine/scene/GameObject.h"
#include "src/enemies/HealthCanvas.h"
#include "src/enemies/IDamageable.h"

namespace nw {

class AiPlayerHealth : public Component, public IDamageable {
public:
    bool isImortal = false;           // health may fall to zero or below without death
    bool isDead = false;
    int currentHealth = 0;            // set to maxHealth when enabled; may go negative
    Ref<HealthCanvas> healthCanvas;   // optional
    int maxHealth = 100;
    Ref<GameObject> hitPar;           // moved to the hit point and switched on; required for hits
    bool useHitForce = false;
    float hitForce = 0;
    ForceMode forceMode = ForceMode::Force;
    EventList hitEvent;               // every hit, the killing one too
    bool isGetHit = false;            // reeling from a hit; the AI reads and clears it
    Ref<ParticleEffect> deathPar;
    EventList deadEvent;
    bool canTreigger = true;          // hit cooldown

    void OnEnable() override;

    void RestHealth();
    void TakeDamage(int bulletDamage) override;
    void Dead() override;
    void EnabelCollision();
    // Targets for authored animation events and bindings.
    void HitAnimEnd();
    void _Imortal(bool state);

    void OnCollisionEnter(const Collision& collision) override;
    void OnTriggerEnter(Collider* other) override;

private:
    // The accepted-hit path shared by contacts and trigger overlaps. `point` is where the hit
    // effect goes, worked out only once the hit is accepted.
    template <class PointFn>
    void AcceptHit(GameObject* other, PointFn&& point);
    bool warnedNoHitPar_ = false;
};

}  // namespace nw
