/*
 * Publishes the woken hub through the static weak reference and switches on the environment, so
 * code that reads Instance has to cope with none before Awake.
 */
#include "src/game/GameManager.h"

#include "engine/reflect/Register.h"

namespace nw {

Ref<GameManager> GameManager::Instance;

void GameManager::Awake() {
    Instance = Ref<GameManager>(this);
    if (env) env->SetActive(true);
}

NW_REGISTER_COMPONENT(GameManager, Component) {
    t.Field("allowDebug", &GameManager::allowDebug);
    t.Field("isGamePlaying", &GameManager::isGamePlaying);
    t.Field("gamePlay", &GameManager::gamePlay);
    t.Field("playerController", &GameManager::playerController);
    t.Field("env", &GameManager::env);
}

}  // namespace nw
