#pragma once
// A scripted scare placed in the level: a figure in an authored pose that, when the player walks
// into its trigger, either screams with a camera shake (and stays), or flashes the full-screen
// zombie effect and vanishes.
#include <cstdint>

#include "engine/anim/Animator.h"
#include "engine/scene/Component.h"
#include "engine/scene/GameObject.h"

namespace nw {

// Trigger parameters of the figure's animator.
enum class HorrorStartEnum : int32_t {
    None = 0,
    SeatedIdle = 1,
    LayingSeizure = 2,
    ZombieBiting = 3,
    Scream = 4,
    UseMachine = 5,
    laying = 6,
    Daying = 7,
    Cpr = 8,
    StandUp = 9,
    DisBelive = 10,
    Walk = 11,
};
const char* HorrorStartName(HorrorStartEnum value);

class ZombieEffect : public Component {
public:
    HorrorStartEnum startAnim = HorrorStartEnum::None;
    Ref<Animator> animator;  // taken from this object when enabled
    Ref<GameObject> Player;  // switched on by the scream

    void OnEnable() override;
    void OnTriggerEnter(Collider* other) override;
};

}  // namespace nw
