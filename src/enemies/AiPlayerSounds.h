#pragma once
// A zombie's voice: one clip per animation state, one at a time, each with a slightly different
// pitch. When a clip ends the next frame starts the clip of whatever state the zombie is in then.
#include <string>
#include <vector>

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/reflect/Reflect.h"
#include "engine/scene/Assets.h"
#include "engine/scene/Component.h"
#include "src/enemies/AnimState.h"

namespace nw {

// One entry of the voice table; copied, not shared.
struct AiSounds {
    NW_RECORD;
    AnimState animState = AnimState::Walk;
    AssetRef<AudioClip> clip;
    float soundDelay = 0;  // seconds before the clip starts
};

class AiPlayerSounds : public Component {
public:
    Ref<AudioSource> audioSource;
    std::vector<AiSounds> aiSounds;  // the first entry of a state wins
    bool isSoundPlaying = false;
    float lastPlayTime = 0;          // game time the last clip was started
    AiSounds currentSound;           // the entry last played

    // Called on every animation update of the zombie, i.e. every frame.
    void PlayAnimationSound(AnimState currentState);
    void ResetSoundPlaying();

private:
    std::string lastError_;  // a broken voice reports each new problem once, not every frame
};

}  // namespace nw
