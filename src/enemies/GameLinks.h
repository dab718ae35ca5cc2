#pragma once
// How the enemies reach the rest of the game: the player, the zombie group and the gameplay
// manager's screen effects, all through GameManager::Instance, and the player's weapon pieces
// (DamageDealer, DeactiveObject, the hands' attack flag). Every lookup answers none when a piece
// is absent, so an enemy in a bare test scene simply has no player to hunt.
#include <optional>

#include "engine/base/Math.h"
#include "engine/scene/GameObject.h"
#include "src/game/GameManager.h"
#include "src/game/GamepalyManager.h"
#include "src/player/PlayerController.h"

namespace nw {

class AIPlayerManager;

namespace enemy_links {

GamepalyManager* GamePlay();
// The gameplay manager's player hub (its object is the player's body).
PlayerController* Player();
GameObject* PlayerBody();
AIPlayerManager* ZombieGroup();
// The game hub's debug switch; false without a hub.
bool AllowDebug();
// The player's hands are in an attack (GameManager.Instance.playerController.handController).
bool HandsAttacking();
// The object carries the player hub: the player's body, not the fists or weapons under it.
bool IsPlayer(const GameObject* go);

// The DamageDealer on `go`: its damage and where it is; none when `go` carries none.
struct DealerHit {
    int damage = 0;
    Vector3 position;
};
std::optional<DealerHit> FindDealer(const GameObject* go);

// The removal timer (DeactiveObject) on a zombie or the dog.
bool EnableRemovalTimer(GameObject* go);
void AddRemovalTimer(GameObject* go);
bool DestroyRemovalTimer(GameObject* go);

// A patrol point drawn from the zombie group's aiTargets; none when there are none, which is
// reported once per enemy (`reported` remembers it).
Ref<GameObject> DrawPatrolPoint(const Component& enemy, bool& reported);

// Screen effects of the gameplay manager.
void ShakeCamera();
void CameraZombieEffect();

}  // namespace enemy_links
}  // namespace nw
