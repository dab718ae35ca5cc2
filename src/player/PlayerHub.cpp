#include "src/player/PlayerHub.h"

#include "src/game/GameManager.h"
#include "src/game/GamepalyManager.h"
#include "src/player/PlayerController.h"

namespace nw {

namespace {
// The hub's player field arrives with the game flow's side of the hub; until then there is
// no player hub to reach.
template <class Hub>
PlayerController* PlayerOf(Hub* hub) {
    if constexpr (requires(Hub* h) { h->playerController.get(); })
        return hub->playerController.get();
    else
        return nullptr;
}
}  // namespace

GamepalyManager* HubGameplay() {
    GameManager* hub = GameManager::Instance.get();
    return hub ? hub->gamePlay.get() : nullptr;
}

PlayerController* HubPlayer() {
    GameManager* hub = GameManager::Instance.get();
    return hub ? PlayerOf(hub) : nullptr;
}

}  // namespace nw
