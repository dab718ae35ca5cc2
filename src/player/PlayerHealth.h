#pragma once
// The player's hit points and everything about being hurt: the health bar, the hit overlay, hit
// sounds, vibration, the low-health warning, and the death that hands over to the gameplay
// manager's death panel. Contact damage comes only from the attack colliders of zombies in
// their attack state, at most once per second. A revive restores full health with a healing
// effect.
#include <vector>

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/render/ParticleEffect.h"
#include "engine/scene/Assets.h"
#include "engine/scene/Component.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/Image.h"
#include "src/enemies/IDamageable.h"

namespace nw {

class PlayerHealth : public Component, public IDamageable {
public:
    bool isDead = false;
    int currentHealth = 0;       // set to maxHealth at start; may go negative
    bool isImortal = false;      // hits keep all their feedback but lower nothing
    int maxHealth = 100;
    int warningHealth = 0;       // at or below: the low-health warning
    Ref<Image> healthBar;        // filled image, 0..1
    bool isGetHit = false;       // set on every hit, never cleared here
    Ref<GameObject> hitPar;      // hit overlay, up until 2 s after the last hit
    Ref<GameObject> warningEffect;
    Ref<ParticleEffect> heallingSystem;  // played on a reset
    Ref<AudioSource> audioSource;        // plays the hit sounds
    Ref<AudioSource> healthWarningSound; // its object goes on with the warning
    Ref<AudioSource> deathSound;         // its object goes on at death
    std::vector<AssetRef<AudioClip>> hitSound;
    bool cantrigger = true;      // contact-damage cooldown

    void TakeDamage(int bulletDamage) override;
    void Dead() override;
    void ShowHealthWarning();
    void RestPlayerHealth();
    void ReviveHealth();
    // Targets of its own delayed calls.
    void TriggerDelay();
    void OffDamageImage();
    void OffHealPar();

    void Start() override;
    void OnTriggerEnter(Collider* other) override;

private:
    float HealthFraction() const;
};

}  // namespace nw
