/*
 * Plays a chosen pose when the object is enabled and reacts once the player's body enters its
 * trigger. startAnim decides both: it names the animator trigger fired at the start, and the value
 * Scream selects the reaction that leaves the figure in place, while every other value, None
 * included, selects the one that switches it off.
 */
#include "src/enemies/ZombieEffect.h"

#include "engine/physics/Collider.h"
#include "engine/reflect/Register.h"
#include "src/enemies/GameLinks.h"

namespace nw {

NW_REGISTER_ENUM(HorrorStartEnum, {{"None", HorrorStartEnum::None},
                                   {"SeatedIdle", HorrorStartEnum::SeatedIdle},
                                   {"LayingSeizure", HorrorStartEnum::LayingSeizure},
                                   {"ZombieBiting", HorrorStartEnum::ZombieBiting},
                                   {"Scream", HorrorStartEnum::Scream},
                                   {"UseMachine", HorrorStartEnum::UseMachine},
                                   {"laying", HorrorStartEnum::laying},
                                   {"Daying", HorrorStartEnum::Daying},
                                   {"Cpr", HorrorStartEnum::Cpr},
                                   {"StandUp", HorrorStartEnum::StandUp},
                                   {"DisBelive", HorrorStartEnum::DisBelive},
                                   {"Walk", HorrorStartEnum::Walk}});

NW_REGISTER_COMPONENT(ZombieEffect, Component) {
    t.Field("startAnim", &ZombieEffect::startAnim);
    t.Field("animator", &ZombieEffect::animator);
    t.Field("Player", &ZombieEffect::Player);
}

const char* HorrorStartName(HorrorStartEnum value) {
    static const char* const names[] = {"None",   "SeatedIdle", "LayingSeizure", "ZombieBiting", "Scream",    "UseMachine",
                                        "laying", "Daying",     "Cpr",           "StandUp",      "DisBelive", "Walk"};
    const auto i = static_cast<int32_t>(value);
    // The enum's value is the index, so order and spelling must match the enum and the animator:
    // laying is 6 and gives "laying" in lower case. Values outside 0 to 11 give "None".
    return i >= 0 && i <= 11 ? names[i] : "None";
}

void ZombieEffect::OnEnable() {
    animator = Ref<Animator>(GetComponent<Animator>());
    // None fires no trigger, which leaves the animator in its own starting state.
    if (startAnim != HorrorStartEnum::None && animator) animator->SetTrigger(HorrorStartName(startAnim));
}

void ZombieEffect::OnTriggerEnter(Collider* other) {
    if (!other || !enemy_links::IsPlayer(other->gameObject())) return;
    // The object stays active here, so each new entry of the player repeats the scream and the
    // shake.
    if (startAnim == HorrorStartEnum::Scream) {
        if (Player) Player->SetActive(true);
        if (animator) animator->SetTrigger("Scream");
        enemy_links::ShakeCamera();
    } else {
        enemy_links::CameraZombieEffect();
        // Switching the object off ends its part; if it is activated again, OnEnable fires the
        // starting pose anew.
        gameObject()->SetActive(false);
    }
}

}  // namespace nw
