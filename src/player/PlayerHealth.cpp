/*
 * Tracks the player's health and drives the feedback around it. Damage enters through TakeDamage,
 * called from outside or by OnTriggerEnter, and flows to the bar, the screen effects, the saved
 * value, the sound and the overlay, ending in Dead once health is 0 or less. The cantrigger flag
 * gates only the contact path, so direct TakeDamage calls ignore the cooldown. RestPlayerHealth
 * brings back full health and clears isDead, and ReviveHealth goes through it.
 */
#include "src/player/PlayerHealth.h"

#include "engine/base/Random.h"
#include "engine/io/Prefs.h"
#include "engine/physics/Collider.h"
#include "engine/reflect/Register.h"
#include "engine/render/PostEffects.h"
#include "engine/time/Time.h"
#include "engine/tween/Tween.h"
#include "src/audio/HapticsManager.h"
#include "src/core/PrefKeys.h"
#include "src/game/GamepalyManager.h"
#include "src/player/PlayerHub.h"

// Contact damage reads the enemies' attack colliders and their zombie's state; it is live once
// the enemies are part of the build.
#if __has_include("src/enemies/DamagePlayer.h") && __has_include("src/enemies/AIPlayer.h")
#include "src/enemies/AIPlayer.h"
#include "src/enemies/DamagePlayer.h"
#define NW_PLAYER_CONTACT_DAMAGE 1
#else
#define NW_PLAYER_CONTACT_DAMAGE 0
#endif

namespace nw {

NW_REGISTER_COMPONENT(PlayerHealth, Component) {
    using C = PlayerHealth;
    t.Field("isDead", &C::isDead);
    t.Field("currentHealth", &C::currentHealth);
    t.Field("isImortal", &C::isImortal);
    t.Field("maxHealth", &C::maxHealth);
    t.Field("warningHealth", &C::warningHealth);
    t.Field("healthBar", &C::healthBar);
    t.Field("isGetHit", &C::isGetHit);
    t.Field("hitPar", &C::hitPar);
    t.Field("warningEffect", &C::warningEffect);
    t.Field("heallingSystem", &C::heallingSystem);
    t.Field("audioSource", &C::audioSource);
    t.Field("healthWarningSound", &C::healthWarningSound);
    t.Field("deathSound", &C::deathSound);
    t.Field("hitSound", &C::hitSound);
    t.Field("cantrigger", &C::cantrigger);
    t.Method("TakeDamage", &C::TakeDamage);
    t.Method("Dead", &C::Dead);
    t.Method("ShowHealthWarning", &C::ShowHealthWarning);
    t.Method("RestPlayerHealth", &C::RestPlayerHealth);
    t.Method("ReviveHealth", &C::ReviveHealth);
    t.Method("TriggerDelay", &C::TriggerDelay);
    t.Method("OffDamageImage", &C::OffDamageImage);
    t.Method("OffHealPar", &C::OffHealPar);
}

namespace {
constexpr float kContactCooldown = 1.0f;
constexpr float kOverlayTime = 2.0f;
constexpr float kHealEffectTime = 2.0f;
constexpr float kBarTweenTime = 0.5f;

void SetObjectActive(GameObject* go, bool active) {
    if (go) go->SetActive(active);
}
}  // namespace

// Gives the bar's fill from 0 to 1: 35 of 100 is 0.35, and a health of -20 clamps to 0. A
// maxHealth of 0 returns 0 instead of dividing by it.
float PlayerHealth::HealthFraction() const {
    return maxHealth == 0 ? 0.0f : Mathf::Clamp01(static_cast<float>(currentHealth) / static_cast<float>(maxHealth));
}

void PlayerHealth::Start() {
    currentHealth = maxHealth;
    // Set directly, so the bar is full at once instead of easing as it does after a hit.
    if (Image* bar = healthBar.get()) bar->SetFillAmount(HealthFraction());
    PostEffects::SetLowHealth(0);
}

// Compiled to an empty body when the enemy headers are absent, which is why the parameter may go
// unused. Otherwise the collider must carry DamagePlayer and have an AIPlayer on its object or
// above it; anything else returns before the cooldown starts.
void PlayerHealth::OnTriggerEnter([[maybe_unused]] Collider* other) {
#if NW_PLAYER_CONTACT_DAMAGE
    if (!cantrigger || isDead || !other) return;
    auto* hands = other->gameObject()->GetComponent<DamagePlayer>();
    if (!hands) return;
    auto* zombie = hands->gameObject()->GetComponentInParent<AIPlayer>();
    if (!zombie) return;
    if (zombie->enemyState == AnimState::Attack) TakeDamage(hands->damageCount);
    // A brush outside an attack still starts the cooldown.
    cantrigger = false;
    // The flag stays down for one second, during which further contacts return at the first check.
    Invoke("TriggerDelay", kContactCooldown, [this] { TriggerDelay(); });
#endif
}

void PlayerHealth::TriggerDelay() { cantrigger = true; }

// Applies one hit. For an immortal player the health, the vibration and the bar tween are skipped,
// while the flash, sound and overlay still run.
void PlayerHealth::TakeDamage(int bulletDamage) {
    isGetHit = true;
    if (!isImortal) {
        currentHealth -= bulletDamage;
        if (HapticsManager* haptics = HapticsManager::Instance.get()) haptics->DoHaptics_Mini();
        if (Image* bar = healthBar.get()) {
            // Both lambdas hold this reference and test it on each step, so a bar destroyed during
            // the half second of easing is neither read nor written.
            const Ref<Image> target(bar);
            Tweens::Float(
                bar, [target] { return target ? target->fillAmount() : 0.0f; },
                [target](float v) {
                    if (target) target->SetFillAmount(v);
                },
                HealthFraction(), kBarTweenTime);
        }
    }
    // Comes before Dead, so on the hit that first kills the player isDead is still false and the
    // warning is shown as well.
    if (currentHealth <= warningHealth) ShowHealthWarning();
    // The screen's own cues: a red flash, and a fringe creeping in as health runs low.
    PostEffects::FlashHit(1.0f);
    // Rises as health falls: 35 of 100 left gives about 0.65, and 0 or less gives 1.
    PostEffects::SetLowHealth(1.0f - HealthFraction());
    // Stored unclamped: 10 health hit for 25 saves -15.
    PrefKeys::Player_Health.Set(currentHealth);
    if (!hitSound.empty())
        if (AudioSource* source = audioSource.get())
            source->PlayOneShot(*Random::Pick(hitSound));
    // The overlay stays until 2 s after the last hit.
    CancelInvoke("OffDamageImage");
    Invoke("OffDamageImage", kOverlayTime, [this] { OffDamageImage(); });
    SetObjectActive(hitPar.get(), true);
    // Last, so the bar, the saved value and the hit cues already reflect the final hit when the
    // gameplay manager hears of the death.
    if (currentHealth <= 0) Dead();
}

// Works both ways: it raises the warning at or below warningHealth, and takes it down when health
// is above that or the player is dead. The warning sound's object is only switched on here;
// RestPlayerHealth switches it off.
void PlayerHealth::ShowHealthWarning() {
    if (currentHealth > warningHealth || isDead) {
        SetObjectActive(warningEffect.get(), false);
        CancelInvoke("ShowHealthWarning");
        return;
    }
    SetObjectActive(warningEffect.get(), true);
    if (AudioSource* sound = healthWarningSound.get()) sound->gameObject()->SetActive(true);
}

void PlayerHealth::Dead() {
    // Set first, so contact damage is already shut out when PlayerDied runs.
    isDead = true;
    if (GamepalyManager* gameplay = HubGameplay()) gameplay->PlayerDied();
    if (HapticsManager* haptics = HapticsManager::Instance.get()) haptics->DoHaptics_Heavy();
    if (AudioSource* sound = deathSound.get()) sound->gameObject()->SetActive(true);
}

// Returns to the full-health state after a hit or a death. It also restarts game time and lifts
// the contact cooldown, so the player can be hurt by contact again at once.
void PlayerHealth::RestPlayerHealth() {
    Time::SetTimeScale(1);
    cantrigger = true;
    PrefKeys::Player_Health.Set(maxHealth);
    currentHealth = maxHealth;
    PostEffects::SetLowHealth(0);
    if (Image* bar = healthBar.get()) {
        // At once: a fill still easing down from the last hit must not win afterwards.
        Tweens::Kill(bar);
        bar->SetFillAmount(1);
    }
    SetObjectActive(warningEffect.get(), false);
    isDead = false;
    if (AudioSource* sound = healthWarningSound.get()) sound->gameObject()->SetActive(false);
    if (ParticleEffect* heal = heallingSystem.get()) {
        heal->gameObject()->SetActive(true);
        heal->Play();
    }
    Invoke("OffHealPar", kHealEffectTime, [this] { OffHealPar(); });
}

void PlayerHealth::ReviveHealth() {
    RestPlayerHealth();
    SetObjectActive(warningEffect.get(), false);
}

void PlayerHealth::OffDamageImage() { SetObjectActive(hitPar.get(), false); }

void PlayerHealth::OffHealPar() {
    if (ParticleEffect* heal = heallingSystem.get()) heal->gameObject()->SetActive(false);
}

}  // namespace nw
