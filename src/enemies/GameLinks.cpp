#include "src/enemies/GameLinks.h"

#include "src/enemies/AIPlayerManager.h"

#if __has_include("src/player/FPSHandsController.h")
#include "src/player/FPSHandsController.h"
#define NW_ENEMIES_HAVE_HANDS 1
#else
#define NW_ENEMIES_HAVE_HANDS 0
#endif
#if __has_include("src/player/DamageDealer.h")
#include "src/player/DamageDealer.h"
#define NW_ENEMIES_HAVE_DEALER 1
#else
#define NW_ENEMIES_HAVE_DEALER 0
#endif
#if __has_include("src/player/DeactiveObject.h")
#include "src/player/DeactiveObject.h"
#define NW_ENEMIES_HAVE_REMOVAL 1
#else
#define NW_ENEMIES_HAVE_REMOVAL 0
#endif

namespace nw::enemy_links {

namespace {

// The hub's pieces that are still being added land one by one; these answer none until the
// member is there.
template <class GM>
PlayerHub* PlayerOf(GM* gm) {
    if constexpr (requires { gm->player; })
        return gm->player.get();
    else
        return nullptr;
}
template <class GM>
AIPlayerManager* GroupOf(GM* gm) {
    if constexpr (requires { gm->aiPlayerManager; })
        return gm->aiPlayerManager.get();
    else
        return nullptr;
}
template <class Hub>
PlayerHub* HubPlayerOf(Hub* hub) {
    if constexpr (requires { hub->playerController; })
        return hub->playerController.get();
    else
        return nullptr;
}
template <class GM>
void Shake(GM* gm) {
    if constexpr (requires { gm->ShakeCamera(); }) gm->ShakeCamera();
}

}  // namespace

GamepalyManager* GamePlay() {
    GameManager* hub = GameManager::Instance.get();
    return hub ? hub->gamePlay.get() : nullptr;
}

PlayerHub* Player() {
    GamepalyManager* gm = GamePlay();
    return gm ? PlayerOf(gm) : nullptr;
}

GameObject* PlayerBody() {
    PlayerHub* p = Player();
    return p ? p->gameObject() : nullptr;
}

AIPlayerManager* ZombieGroup() {
    GamepalyManager* gm = GamePlay();
    return gm ? GroupOf(gm) : nullptr;
}

bool AllowDebug() {
    GameManager* hub = GameManager::Instance.get();
    return hub && hub->allowDebug;
}

bool HandsAttacking() {
#if NW_ENEMIES_HAVE_PLAYER && NW_ENEMIES_HAVE_HANDS
    GameManager* hub = GameManager::Instance.get();
    PlayerController* pc = hub ? HubPlayerOf(hub) : nullptr;
    FPSHandsController* hands = pc ? pc->handController.get() : nullptr;
    return hands && hands->IsAttacking();
#else
    return false;
#endif
}

bool IsPlayer(const GameObject* go) {
#if NW_ENEMIES_HAVE_PLAYER
    return go && go->GetComponentInParent<PlayerController>(true) != nullptr;
#else
    (void)go;
    return false;
#endif
}

std::optional<DealerHit> FindDealer(const GameObject* go) {
#if NW_ENEMIES_HAVE_DEALER
    if (!go) return std::nullopt;
    const DamageDealer* d = go->GetComponent<DamageDealer>();
    if (!d) return std::nullopt;
    return DealerHit{d->bulletDamage, d->transform()->position()};
#else
    (void)go;
    return std::nullopt;
#endif
}

bool EnableRemovalTimer(GameObject* go) {
#if NW_ENEMIES_HAVE_REMOVAL
    if (DeactiveObject* timer = go ? go->GetComponent<DeactiveObject>() : nullptr) {
        timer->SetEnabled(true);
        return true;
    }
#else
    (void)go;
#endif
    return false;
}

void AddRemovalTimer(GameObject* go) {
#if NW_ENEMIES_HAVE_REMOVAL
    if (go) go->AddComponent<DeactiveObject>();
#else
    (void)go;
#endif
}

bool DestroyRemovalTimer(GameObject* go) {
#if NW_ENEMIES_HAVE_REMOVAL
    if (DeactiveObject* timer = go ? go->GetComponent<DeactiveObject>() : nullptr) {
        DestroyImmediate(timer);
        return true;
    }
#else
    (void)go;
#endif
    return false;
}

void ShakeCamera() {
    if (GamepalyManager* gm = GamePlay()) Shake(gm);
}

void CameraZombieEffect() {
    if (GamepalyManager* gm = GamePlay()) gm->CameraZombieEffect();
}

}  // namespace nw::enemy_links
