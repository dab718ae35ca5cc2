#pragma once
// The level's zombie group: the patrol points every enemy draws from, the zombies spawned at
// random points when the level starts, freezing the zombies when the player dies, and bringing
// a removed zombie back at a random patrol point after a delay.
#include <vector>

#include "engine/scene/Component.h"
#include "engine/scene/GameObject.h"
#include "src/enemies/AIPlayer.h"

namespace nw {

class AIPlayerManager : public Component {
public:
    int activePlayer = 2;                    // zombies spawned at start
    float reactivePlayer = 0;                // seconds before a removed zombie returns
    std::vector<Ref<AIPlayer>> aiPlayers;    // spawn sources; also frozen at the player's death
    std::vector<Ref<GameObject>> aiTargets;  // patrol points shared by every enemy
    std::vector<Ref<AIPlayer>> listaIPlayers;  // spawned at start, in spawn order
    Ref<AIPlayer> player;                    // the zombie waiting to return

    void Start() override;

    void SetPlayer();
    void ChnageTarget();
    void ReactivePlayer(AIPlayer* aIPlayer);
    // The same for authored event bindings, which pass the zombie's object.
    void ReactivePlayer(GameObject* aIPlayer);
    void ActivePlayer();
};

}  // namespace nw
