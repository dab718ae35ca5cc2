#pragma once
// The first scene's hand-over: after `holdTime` seconds of game time it loads the scene at
// `buildIndex` of the build list (the studio intro). The first scene exists to set up the
// long-lived services (sound, vibration, ...); this is what moves the player on from it.
#include "engine/scene/Component.h"

namespace nw {

class StartupHold : public Component {
public:
    float holdTime = 3.0f;
    int buildIndex = 1;

    void Start() override;
    // Loads the scene at buildIndex now (the delayed call's work).
    void LoadNext();
};

}  // namespace nw
