#pragma once
// A one-off scripted scare: a figure that screams when switched on, then (from an event of the
// scream) shrinks away amid flickering particles and switches itself off.
#include "engine/anim/Animator.h"
#include "engine/scene/Component.h"
#include "engine/scene/GameObject.h"

namespace nw {

class AIPlayerAnim : public Component {
public:
    float scaleAnimtime = 0;           // seconds of the shrink
    Ref<GameObject> player;            // the figure shown, then shrunk
    Ref<Animator> animator;
    Ref<GameObject> flickerParticlas;  // on during the shrink
    int test = 0;                      // not used

    void OnEnable() override;
    // Target of the scream's animation event.
    void EventAnim();
    void DelayOffPar();
};

}  // namespace nw
