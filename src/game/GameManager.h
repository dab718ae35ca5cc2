#pragma once
// The hub of the gameplay scene: every gameplay component finds the gameplay manager (and the
// rest of the game) through GameManager::Instance.
#include "engine/scene/Component.h"
#include "engine/scene/GameObject.h"
#include "src/game/GamepalyManager.h"
#include "src/player/PlayerController.h"

namespace nw {

class GameManager : public Component {
public:
    // The hub of the loaded gameplay scene, set when the hub wakes. It is a weak reference:
    // once the gameplay scene is gone it reads as none instead of pointing at a dead hub.
    static Ref<GameManager> Instance;

    bool allowDebug = false;    // master switch for the aim ray's debug drawing
    bool isGamePlaying = false;
    Ref<GamepalyManager> gamePlay;
    Ref<PlayerController> playerController;  // the player hub
    Ref<GameObject> env;        // environment root, switched on when the hub wakes

    void Awake() override;
};

}  // namespace nw
