/*
 * Both lookups resolve the hub anew on each call and give null when the hub or the reference it
 * holds is empty, so the result must be tested before use.
 */
#include "src/player/PlayerHub.h"

#include "src/game/GameManager.h"
#include "src/game/GamepalyManager.h"
#include "src/player/PlayerController.h"

namespace nw {

GamepalyManager* HubGameplay() {
    GameManager* hub = GameManager::Instance.get();
    return hub ? hub->gamePlay.get() : nullptr;
}

PlayerController* HubPlayer() {
    GameManager* hub = GameManager::Instance.get();
    return hub ? hub->playerController.get() : nullptr;
}

}  // namespace nw
