#pragma once
// The swing or shot sound of the equipped weapon, played when an attack animation's event
// reaches it, at most once per delaySound seconds.
#include <vector>

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/scene/Assets.h"
#include "engine/scene/Component.h"

namespace nw {

class PlayerController;

class PlayerSound : public Component {
public:
    float delaySound = 0;                        // cooldown between attack sounds
    Ref<AudioSource> audioSource;
    std::vector<AssetRef<AudioClip>> clips;      // 0 fists, 1 knife, 2 axe, 3 handgun
    Ref<PlayerController> playerController;      // the game hub's, taken when enabled
    bool canPlaySound = true;

    // Bound to the hands' attack events.
    void Event_Weapon_Attack();
    void DelaySound();

    void OnEnable() override;
};

}  // namespace nw
