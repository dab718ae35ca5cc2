/*
 * Turns physics callbacks into clips and damage. A weapon contact runs through OnCollisionEnter to
 * TakeDamage and, once health is used up, to Dead; a player overlapping the trigger makes the dog
 * turn and bite. Clips are started through PlayAnim, which records what runs in currentAnimation,
 * and Update falls back to Stand when a clip has run out. The flags isGetHit and isDead are shared
 * by these paths: the first holds Update back during a hit reaction, the second shuts out further
 * bites and weapon contacts.
 */
#include "src/enemies/AIDog.h"

#include "engine/base/Log.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Collision.h"
#include "engine/reflect/Register.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Transform.h"
#include "src/enemies/GameLinks.h"

namespace nw {

NW_REGISTER_ENUM(AnimationType, {{"Idle", AnimationType::Idle},
                                 {"Stand", AnimationType::Stand},
                                 {"Walk", AnimationType::Walk},
                                 {"Run", AnimationType::Run},
                                 {"Attack", AnimationType::Attack},
                                 {"Attack2", AnimationType::Attack2},
                                 {"Attack3", AnimationType::Attack3},
                                 {"Hit", AnimationType::Hit},
                                 {"Hit2", AnimationType::Hit2},
                                 {"Hit3", AnimationType::Hit3},
                                 {"Death", AnimationType::Death}});

NW_REGISTER_RECORD(AnimationData) {
    t.Field("type", &AnimationData::type);
    t.Field("clip", &AnimationData::clip);
}

NW_REGISTER_COMPONENT(AIDog, Component) {
    t.Field("currentAnimation", &AIDog::currentAnimation);
    t.Field("dogAnim", &AIDog::dogAnim);
    t.Field("animations", &AIDog::animations);
    t.Field("isDead", &AIDog::isDead);
    t.Field("currentHealth", &AIDog::currentHealth);
    t.Field("healthCanvas", &AIDog::healthCanvas);
    t.Field("maxHealth", &AIDog::maxHealth);
    t.Field("hitPar", &AIDog::hitPar);
    t.Field("deathPar", &AIDog::deathPar);
    t.Field("killEvent", &AIDog::killEvent);
    t.Field("isInitialized", &AIDog::isInitialized);
    t.Field("isGetHit", &AIDog::isGetHit);
    t.Method("InitializeAnimations", &AIDog::InitializeAnimations);
    t.Method("PlayAnim", &AIDog::PlayAnim);
    t.Method("TakeDamage", &AIDog::TakeDamage);
    t.Method("Dead", &AIDog::Dead);
}

namespace {
// The table follows the enum's numeric order, so a new AnimationType needs its name at the same
// index and a higher upper bound here. Death is 10 and gives names[10]; a value such as 11 or -1
// gives "Unknown" instead of reading past the array.
const std::string& TypeName(AnimationType type) {
    static const std::string names[] = {"Idle", "Stand", "Walk", "Run", "Attack", "Attack2", "Attack3", "Hit", "Hit2", "Hit3", "Death"};
    static const std::string unknown = "Unknown";
    const auto i = static_cast<int32_t>(type);
    return i >= 0 && i <= 10 ? names[i] : unknown;
}
}  // namespace

// Clips are registered before Stand is requested, and health is refilled on each enable, so a
// currentHealth value set beforehand is overwritten.
void AIDog::OnEnable() {
    InitializeAnimations();
    PlayAnim(AnimationType::Stand);
    currentHealth = maxHealth;
}

// Can be called repeatedly: a clip name the player already knows is skipped. If two entries hold
// different clips with the same name, the first one is registered and answers for both.
void AIDog::InitializeAnimations() {
    ClipPlayer* player = dogAnim.get();
    if (!player) return;  // nothing to register with: the dog stays uninitialised
    for (const AnimationData& a : animations)
        if (a.clip && !player->HasClip(a.clip->name)) player->AddClip(a.clip, a.clip->name);
    isInitialized = true;
}

// The result points into the animations vector, so it must not be kept across a change to that
// vector. Null means no entry has this type; an entry that is found may still have no clip.
const AnimationData* AIDog::Find(AnimationType type) const {
    for (const AnimationData& a : animations)
        if (a.type == type) return &a;
    return nullptr;
}

void AIDog::PlayAnim(AnimationType animType) {
    // Setup is retried here, so a clip player assigned after OnEnable is still picked up. Without
    // one the request is dropped and currentAnimation keeps its old value.
    if (!isInitialized) InitializeAnimations();
    if (!isInitialized) return;
    const AnimationData* entry = Find(animType);
    if (entry && entry->clip) {
        ClipPlayer* player = dogAnim.get();
        const std::string& name = entry->clip->name;
        // Covers a clip put into the array after setup had already run.
        if (!player->HasClip(name)) player->AddClip(entry->clip, name);
        player->Play(name);
        // Written only once a clip has been started. A type without a clip leaves the previous
        // value, which IsBiting relies on.
        currentAnimation = animType;
    } else if (enemy_links::AllowDebug()) {
        Log::Warning("Animation of type " + TypeName(animType) + " not found in animations array!", this);
    }
}

void AIDog::Update() {
    ClipPlayer* player = dogAnim.get();
    // Once the flag is cleared, control falls through to the last line of this method, so the dog
    // goes back to Stand in the same frame.
    if (isGetHit && !isDead && player && !player->isPlaying()) {
        // The hit reaction (or the bite that replaced it) is over: the dog recovers.
        isGetHit = false;
    }
    // Keeps Stand from replacing a running hit reaction or the final pose of the death clip.
    if (isGetHit || isDead) return;
    if (player && !player->isPlaying()) PlayAnim(AnimationType::Stand);
}

void AIDog::TakeDamage(int bulletDamage) {
    isGetHit = true;
    currentHealth -= bulletDamage;
    // The casts matter: integer division would give 0 for any health below the maximum. With
    // maxHealth 100, health 30 and 50 damage, currentHealth becomes -20, the ratio -0.2 is clamped
    // to an empty bar, and Dead follows below.
    const float fill = maxHealth == 0 ? 0.0f : Mathf::Clamp01(static_cast<float>(currentHealth) / static_cast<float>(maxHealth));
    if (healthCanvas && healthCanvas->fillBar) {
        healthCanvas->fillBar->SetFillAmount(fill);
    } else if (!reportedNoBar_) {
        Log::Error("AIDog: no healthCanvas with a fillBar on " + gameObject()->name() + "; hits show no bar", this);
        reportedNoBar_ = true;
    }
    if (!dogAnim || !dogAnim->IsPlaying("hit")) PlayAnim(AnimationType::Hit);
    // Comes after the hit clip so that the death clip has the last word.
    if (currentHealth <= 0) Dead();
}

void AIDog::Dead() {
    // Listeners run before isDead is set, so one that reads the flag during the event still sees
    // false.
    killEvent.Invoke();
    if (deathPar) deathPar->gameObject()->SetActive(true);
    if (healthCanvas) healthCanvas->gameObject()->SetActive(false);
    isDead = true;
    enemy_links::AddRemovalTimer(gameObject());
    PlayAnim(AnimationType::Death);
}

// currentAnimation alone is not enough: it still reads Attack after the clip has ended, until
// Update starts Stand. The clip player is therefore asked as well.
bool AIDog::IsBiting() const {
    if (isDead || currentAnimation != AnimationType::Attack || !dogAnim) return false;
    const AnimationData* entry = Find(AnimationType::Attack);
    return entry && entry->clip && dogAnim->IsPlaying(entry->clip->name);
}

void AIDog::OnCollisionEnter(const Collision& collision) {
    GameObject* other = collision.collider ? collision.collider->gameObject() : collision.gameObject;
    Log::Info("AIDog: collision with " + (other ? other->name() : std::string("none")), this);
    std::optional<enemy_links::DealerHit> dealer = enemy_links::FindDealer(other);
    // The struck collider's own object is tried first; the collision's object is the second chance
    // when no dealer is found there.
    if (!dealer && collision.gameObject) dealer = enemy_links::FindDealer(collision.gameObject);
    if (!dealer || isDead) return;
    TakeDamage(dealer->damage);
    if (hitPar) {
        // Without contact points the effect plays wherever it was last placed.
        if (!collision.contacts.empty()) hitPar->transform()->SetPosition(collision.contacts[0].point);
        hitPar->Play();
    }
    if (enemy_links::AllowDebug()) Log::Info("Bullet hit ", this);
}

void AIDog::OnTriggerStay(Collider* other) {
    if (!other || isDead || !enemy_links::IsPlayer(other->gameObject())) return;
    // Turning comes before the bite check, so the dog keeps facing a moving player while a bite
    // runs.
    transform()->LookAt(other->transform()->position(), Vector3::up());
    // A bite plays to its end before the next one starts; restarting it every physics step
    // would hold the dog frozen on the bite's first frame.
    if (IsBiting()) return;
    PlayAnim(AnimationType::Attack);
}

void AIDog::OnTriggerExit(Collider* other) {
    if (!other || isDead || !enemy_links::FindDealer(other->gameObject())) return;
    PlayAnim(AnimationType::Idle);
}

}  // namespace nw
