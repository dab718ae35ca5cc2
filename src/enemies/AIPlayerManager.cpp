/*
 * Spawns copies of listed zombies at random points and later returns a single removed zombie to
 * play. Start repeats SetPlayer; a return goes through ReactivePlayer, which stores the zombie and
 * starts a delay, and ActivePlayer, which does the work when it runs out. Both routes draw from
 * aiTargets and give up with an error if the list or the drawn entry is empty.
 */
#include "src/enemies/AIPlayerManager.h"

#include "engine/base/Log.h"
#include "engine/base/Random.h"
#include "engine/reflect/Register.h"
#include "engine/scene/Transform.h"
#include "src/enemies/GameLinks.h"

namespace nw {

NW_REGISTER_COMPONENT(AIPlayerManager, Component) {
    t.Field("activePlayer", &AIPlayerManager::activePlayer);
    t.Field("reactivePlayer", &AIPlayerManager::reactivePlayer);
    t.Field("aiPlayers", &AIPlayerManager::aiPlayers);
    t.Field("aiTargets", &AIPlayerManager::aiTargets);
    t.Field("listaIPlayers", &AIPlayerManager::listaIPlayers);
    t.Field("player", &AIPlayerManager::player);
    t.Method("SetPlayer", &AIPlayerManager::SetPlayer);
    t.Method("ChnageTarget", &AIPlayerManager::ChnageTarget);
    // The cast picks the overload that takes a GameObject, since the bare name would be ambiguous.
    t.Method("ReactivePlayer", static_cast<void (AIPlayerManager::*)(GameObject*)>(&AIPlayerManager::ReactivePlayer));
    t.Method("ActivePlayer", &AIPlayerManager::ActivePlayer);
}

void AIPlayerManager::Start() {
    // An activePlayer of zero or less spawns nothing.
    for (int i = 0; i < activePlayer; ++i) SetPlayer();
}

void AIPlayerManager::SetPlayer() {
    // Checked before drawing, because there is nothing to pick from an empty list.
    if (aiPlayers.empty() || aiTargets.empty()) {
        Log::Error("AIPlayerManager: cannot spawn a zombie without aiPlayers and aiTargets", this);
        return;
    }
    // Every listed zombie may be the source, the last one included.
    AIPlayer* source = Random::Pick(aiPlayers)->get();
    GameObject* point = Random::Pick(aiTargets)->get();
    if (!source || !point) {
        Log::Error("AIPlayerManager: a zombie or patrol point in the lists is gone; nothing spawned", this);
        return;
    }
    // The copy becomes a child of this manager and starts unrotated, whatever way the patrol point
    // faces.
    GameObject* copy = Instantiate(source->gameObject(), point->transform()->position(), Quaternion::identity(), transform());
    if (!copy) return;
    // The source may be kept switched off in the level, so the copy is switched on explicitly.
    copy->SetActive(true);
    listaIPlayers.push_back(Ref<AIPlayer>(copy->GetComponent<AIPlayer>()));
}

void AIPlayerManager::ChnageTarget() {
    for (const Ref<AIPlayer>& z : aiPlayers)
        if (z) z->canMovement = false;
}

void AIPlayerManager::ReactivePlayer(AIPlayer* aIPlayer) {
    // Held as a Ref, so that ActivePlayer can tell after the delay whether the zombie still
    // exists.
    player = Ref<AIPlayer>(aIPlayer);
    Invoke("ActivePlayer", reactivePlayer, [this] { ActivePlayer(); });
}

void AIPlayerManager::ReactivePlayer(GameObject* aIPlayer) {
    AIPlayer* zombie = aIPlayer ? aIPlayer->GetComponent<AIPlayer>() : nullptr;
    if (!zombie) {
        Log::Error("AIPlayerManager.ReactivePlayer: " + (aIPlayer ? aIPlayer->name() : std::string("none")) +
                       " carries no AIPlayer",
                   this);
        return;
    }
    ReactivePlayer(zombie);
}

// The checks come before any change, so a failed return leaves the zombie untouched.
void AIPlayerManager::ActivePlayer() {
    AIPlayer* zombie = player.get();
    if (!zombie) return;
    if (aiTargets.empty()) {
        Log::Error("AIPlayerManager: no aiTargets to bring a zombie back at", this);
        return;
    }
    GameObject* point = Random::Pick(aiTargets)->get();
    if (!point) {
        Log::Error("AIPlayerManager: the drawn patrol point is gone; the zombie stays away", this);
        return;
    }
    zombie->transform()->SetPositionAndRotation(point->transform()->position(), point->transform()->rotation());
    enemy_links::DestroyRemovalTimer(zombie->gameObject());
    // Its death stopped the agent and froze the body; a returned zombie hunts again.
    zombie->RestoreMovement();
    // Must stay last: switching on runs the zombie's OnEnable methods, which refill its health,
    // allow movement and choose a target from the new position.
    zombie->gameObject()->SetActive(true);
}

}  // namespace nw
