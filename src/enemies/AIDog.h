#pragma once
// The guard dog: it stands its ground, faces and attacks the player inside its trigger volume,
// takes damage from any weapon hit, and on death plays its death clip, raises its kill event
// and switches itself off 10 s later. Its clips play by name on a clip player.
#include <vector>

#include "engine/anim/AnimationClip.h"
#include "engine/anim/ClipPlayer.h"
#include "engine/events/EventList.h"
#include "engine/reflect/Reflect.h"
#include "engine/render/ParticleEffect.h"
#include "engine/scene/Assets.h"
#include "engine/scene/Component.h"
#include "src/enemies/HealthCanvas.h"
#include "src/enemies/IDamageable.h"

namespace nw {

enum class AnimationType : int32_t {
    Idle = 0,
    Stand = 1,
    Walk = 2,
    Run = 3,
    Attack = 4,
    Attack2 = 5,
    Attack3 = 6,
    Hit = 7,
    Hit2 = 8,
    Hit3 = 9,
    Death = 10,
};

struct AnimationData {
    NW_RECORD;
    AnimationType type = AnimationType::Idle;
    AssetRef<AnimationClip> clip;
};

class AIDog : public Component, public IDamageable {
public:
    AnimationType currentAnimation = AnimationType::Idle;
    Ref<ClipPlayer> dogAnim;
    std::vector<AnimationData> animations;  // the first entry of a type is used
    bool isDead = false;
    int currentHealth = 0;                  // set to maxHealth when enabled
    Ref<HealthCanvas> healthCanvas;
    int maxHealth = 0;
    Ref<ParticleEffect> hitPar;
    Ref<ParticleEffect> deathPar;
    EventList killEvent;
    bool isInitialized = false;
    bool isGetHit = false;                  // cleared again once the hit reaction has played

    void OnEnable() override;
    void Update() override;

    void InitializeAnimations();
    void PlayAnim(AnimationType animType);
    void TakeDamage(int bulletDamage) override;
    void Dead() override;

    void OnCollisionEnter(const Collision& collision) override;
    void OnTriggerStay(Collider* other) override;
    void OnTriggerExit(Collider* other) override;

    // The dog is in a bite: its attack clip plays and it is alive.
    bool IsBiting() const;

private:
    const AnimationData* Find(AnimationType type) const;
    bool reportedNoBar_ = false;
};

}  // namespace nw
