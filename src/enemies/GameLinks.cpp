/*
 * Small lookups that walk from the game hub to the player, the zombie group and the screen
 * effects, testing each link so that a gap yields null, false or no action. GamePlay() is the
 * shared first step for most of them; the debug switch and the hands' attack flag start from the
 * hub itself. Nothing is cached, so each call sees the hub's current links.
 */
#include "src/enemies/GameLinks.h"

#include "engine/base/Log.h"
#include "engine/base/Random.h"

#include "src/enemies/AIPlayerManager.h"
#include "src/player/DamageDealer.h"
#include "src/player/DeactiveObject.h"
#include "src/player/FPSHandsController.h"

namespace nw::enemy_links {

Ref<GameObject> DrawPatrolPoint(const Component& enemy, bool& reported) {
    AIPlayerManager* group = ZombieGroup();
    // No group and an empty aiTargets both end as a null point and share the log line below.
    const Ref<GameObject>* point = group ? Random::Pick(group->aiTargets) : nullptr;
    // A picked entry is returned as it is, even if it refers to nothing, so callers test the
    // result before using it.
    if (point) return *point;
    if (!reported)
        Log::Error(enemy.type().name + ": no patrol points to walk to (the zombie group or its aiTargets is missing)", &enemy);
    reported = true;
    return {};
}


GamepalyManager* GamePlay() {
    GameManager* hub = GameManager::Instance.get();
    return hub ? hub->gamePlay.get() : nullptr;
}

PlayerController* Player() {
    GamepalyManager* gm = GamePlay();
    return gm ? gm->player.get() : nullptr;
}

GameObject* PlayerBody() {
    PlayerController* p = Player();
    return p ? p->gameObject() : nullptr;
}

AIPlayerManager* ZombieGroup() {
    GamepalyManager* gm = GamePlay();
    return gm ? gm->aiPlayerManager.get() : nullptr;
}

bool AllowDebug() {
    GameManager* hub = GameManager::Instance.get();
    return hub && hub->allowDebug;
}

bool HandsAttacking() {
    GameManager* hub = GameManager::Instance.get();
    // Takes the hub's own playerController, not the gameplay manager's player that Player()
    // returns, so this can answer even when GamePlay() is null.
    PlayerController* pc = hub ? hub->playerController.get() : nullptr;
    FPSHandsController* hands = pc ? pc->handController.get() : nullptr;
    return hands && hands->IsAttacking();
}

bool IsPlayer(const GameObject* go) { return go && go->GetComponent<PlayerController>() != nullptr; }

std::optional<DealerHit> FindDealer(const GameObject* go) {
    const DamageDealer* d = go ? go->GetComponent<DamageDealer>() : nullptr;
    if (!d) return std::nullopt;
    // Damage and position are copied out, so the result stays usable after the dealer has moved or
    // gone.
    return DealerHit{d->bulletDamage, d->transform()->position()};
}

bool EnableRemovalTimer(GameObject* go) {
    DeactiveObject* timer = go ? go->GetComponent<DeactiveObject>() : nullptr;
    // False tells the caller that there was no timer to enable; none is added here.
    if (!timer) return false;
    timer->SetEnabled(true);
    return true;
}

void AddRemovalTimer(GameObject* go) {
    // Adds a timer without looking for an existing one.
    if (go) go->AddComponent<DeactiveObject>();
}

bool DestroyRemovalTimer(GameObject* go) {
    DeactiveObject* timer = go ? go->GetComponent<DeactiveObject>() : nullptr;
    if (!timer) return false;
    DestroyImmediate(timer);
    return true;
}

void ShakeCamera() {
    if (GamepalyManager* gm = GamePlay()) gm->ShakeCamera();
}

void CameraZombieEffect() {
    if (GamepalyManager* gm = GamePlay()) gm->CameraZombieEffect();
}

}  // namespace nw::enemy_links
