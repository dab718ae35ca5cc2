/*
 * Filters contacts and trigger overlaps into accepted hits and turns those into damage, effects
 * and death. Both callbacks feed AcceptHit, which checks the cooldown and the dealer, calls
 * TakeDamage and then closes canTreigger until the delayed EnabelCollision opens it again.
 * TakeDamage raises isGetHit and calls Dead when health runs out. OnEnable goes through
 * RestHealth, so switching the object on again revives it.
 */
#include "src/enemies/AiPlayerHealth.h"

#include "engine/base/Log.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Collision.h"
#include "engine/reflect/Register.h"
#include "engine/scene/Transform.h"
#include "src/enemies/GameLinks.h"
#include "src/ui/ToastNotification.h"

namespace nw {

NW_REGISTER_COMPONENT(AiPlayerHealth, Component) {
    t.Field("isImortal", &AiPlayerHealth::isImortal);
    t.Field("isDead", &AiPlayerHealth::isDead);
    t.Field("currentHealth", &AiPlayerHealth::currentHealth);
    t.Field("healthCanvas", &AiPlayerHealth::healthCanvas);
    t.Field("maxHealth", &AiPlayerHealth::maxHealth);
    t.Field("hitPar", &AiPlayerHealth::hitPar);
    t.Field("useHitForce", &AiPlayerHealth::useHitForce);
    t.Field("hitForce", &AiPlayerHealth::hitForce);
    t.Field("forceMode", &AiPlayerHealth::forceMode);
    t.Field("hitEvent", &AiPlayerHealth::hitEvent);
    t.Field("isGetHit", &AiPlayerHealth::isGetHit);
    t.Field("deathPar", &AiPlayerHealth::deathPar);
    t.Field("deadEvent", &AiPlayerHealth::deadEvent);
    t.Field("canTreigger", &AiPlayerHealth::canTreigger);
    t.Method("RestHealth", &AiPlayerHealth::RestHealth);
    t.Method("TakeDamage", &AiPlayerHealth::TakeDamage);
    t.Method("Dead", &AiPlayerHealth::Dead);
    t.Method("EnabelCollision", &AiPlayerHealth::EnabelCollision);
    t.Method("HitAnimEnd", &AiPlayerHealth::HitAnimEnd);
    t.Method("_Imortal", &AiPlayerHealth::_Imortal);
}

namespace {
// Health may be negative or the maximum zero, so both are handled here: 30 of 120 gives 0.25, -10
// of 100 gives 0, and a zero maximum gives an empty bar without dividing.
float BarFill(int health, int maxHealth) {
    if (maxHealth == 0) return 0.0f;
    return Mathf::Clamp01(static_cast<float>(health) / static_cast<float>(maxHealth));
}
}  // namespace

void AiPlayerHealth::OnEnable() { RestHealth(); }

void AiPlayerHealth::RestHealth() {
    currentHealth = maxHealth;
    if (deathPar) deathPar->gameObject()->SetActive(false);
    isDead = false;
    if (healthCanvas) {
        // Death hid the bar; a zombie brought back shows it again at full length.
        healthCanvas->gameObject()->SetActive(true);
        if (healthCanvas->fillBar) healthCanvas->fillBar->SetFillAmount(1.0f);
    }
}

// The cooldown, dealer and death checks are in AcceptHit, so a direct call skips them and always
// takes health.
void AiPlayerHealth::TakeDamage(int bulletDamage) {
    isGetHit = true;
    currentHealth -= bulletDamage;
    if (healthCanvas && healthCanvas->fillBar) healthCanvas->fillBar->SetFillAmount(BarFill(currentHealth, maxHealth));
    // An immortal zombie keeps losing health: 10 minus 25 leaves -15 and it fights on. For others
    // death comes before hitEvent, so its listeners already see isDead on the killing blow.
    if (currentHealth <= 0 && !isImortal) Dead();
    hitEvent.Invoke();
    if (useHitForce) {
        // The push goes against the zombie's own facing, not away from where the blow came from.
        if (Rigidbody* body = GetComponent<Rigidbody>()) body->AddForce(-transform()->forward() * hitForce, forceMode);
    }
}

void AiPlayerHealth::Dead() {
    isDead = true;
    if (deathPar) deathPar->gameObject()->SetActive(true);
    if (healthCanvas) healthCanvas->gameObject()->SetActive(false);
    enemy_links::EnableRemovalTimer(gameObject());
    ToastNotification::Show("Enemy Died");
    // Raised last, so listeners find the flag, the effect and the bar already in their death
    // state.
    deadEvent.Invoke();
}

// Also ends the hit reaction, so a zombie recovers after the cooldown even if no animation event
// calls HitAnimEnd.
void AiPlayerHealth::EnabelCollision() {
    canTreigger = true;
    isGetHit = false;
}

void AiPlayerHealth::HitAnimEnd() { isGetHit = false; }

void AiPlayerHealth::_Imortal(bool state) { isImortal = state; }

template <class PointFn>
void AiPlayerHealth::AcceptHit(GameObject* other, PointFn&& point) {
    // A refused hit returns before the cooldown is touched, so it does not delay the next valid
    // one.
    if (!canTreigger || isDead) return;
    const std::optional<enemy_links::DealerHit> dealer = enemy_links::FindDealer(other);
    if (!dealer || !enemy_links::HandsAttacking()) return;
    TakeDamage(dealer->damage);
    if (hitPar) {
        // The dealer's position is handed over so that the caller can fall back on it or measure
        // from it.
        hitPar->transform()->SetPosition(point(dealer->position));
        hitPar->SetActive(true);
        // An effect still showing from the last hit starts over at the new point.
        if (ParticleEffect* fx = hitPar->GetComponent<ParticleEffect>()) fx->Play();
    } else if (!warnedNoHitPar_) {
        // The hit still counts; only its effect is missing from the zombie's setup.
        Log::Error("AiPlayerHealth: no hitPar set on " + gameObject()->name() + ", hits show no effect", this);
        warnedNoHitPar_ = true;
    }
    // Closes the gate after an accepted hit. With contacts at 0, 0.2 and 0.35 seconds, the first
    // counts, the second is refused and the third counts again.
    canTreigger = false;
    Invoke("EnabelCollision", 0.3f, [this] { EnabelCollision(); });
}

void AiPlayerHealth::OnCollisionEnter(const Collision& collision) {
    GameObject* other = collision.collider ? collision.collider->gameObject() : collision.gameObject;
    // Moves on to the collision's own object only if the struck collider's object yields no
    // dealer; AcceptHit then looks the dealer up again on the chosen one.
    if (!enemy_links::FindDealer(other) && collision.gameObject) other = collision.gameObject;
    AcceptHit(other, [&](Vector3 dealerPos) { return collision.contacts.empty() ? dealerPos : collision.contacts[0].point; });
}

void AiPlayerHealth::OnTriggerEnter(Collider* other) {
    if (!other) return;
    // An overlap brings no contact points, so the point of the collider nearest to the dealer's
    // position takes their place.
    AcceptHit(other->gameObject(), [other](Vector3 dealerPos) { return other->ClosestPoint(dealerPos); });
}

}  // namespace nw
