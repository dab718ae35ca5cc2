/*
 * Starts one voice clip at a time, chosen by the state passed in, and ignores further calls while
 * isSoundPlaying is set. A successful start sets that flag and schedules ResetSoundPlaying, which
 * clears it so that the next call can start another clip. A call that cannot start anything leaves
 * the flag clear, so the following call tries again.
 */
#include "src/enemies/AiPlayerSounds.h"

#include "engine/base/Log.h"
#include "engine/base/Random.h"
#include "engine/reflect/Register.h"
#include "engine/time/Time.h"

namespace nw {

NW_REGISTER_RECORD(AiSounds) {
    t.Field("animState", &AiSounds::animState);
    t.Field("clip", &AiSounds::clip);
    t.Field("soundDelay", &AiSounds::soundDelay);
}

NW_REGISTER_COMPONENT(AiPlayerSounds, Component) {
    t.Field("audioSource", &AiPlayerSounds::audioSource);
    t.Field("aiSounds", &AiPlayerSounds::aiSounds);
    t.Field("isSoundPlaying", &AiPlayerSounds::isSoundPlaying);
    t.Field("lastPlayTime", &AiPlayerSounds::lastPlayTime);
    t.Field("currentSound", &AiPlayerSounds::currentSound);
    t.Method("ResetSoundPlaying", &AiPlayerSounds::ResetSoundPlaying);
}

void AiPlayerSounds::PlayAnimationSound(AnimState currentState) {
    if (isSoundPlaying) return;
    const AiSounds* entry = nullptr;
    for (const AiSounds& s : aiSounds) {
        if (s.animState == currentState) {
            entry = &s;
            break;
        }
    }
    // A state with no entry or no clip is silent by design of the table: nothing is logged.
    if (!entry || !entry->clip) return;
    AudioSource* source = audioSource.get();
    if (!source) {
        // Reported once per problem: this runs every frame and would flood the log.
        const std::string problem = "no audioSource on " + gameObject()->name();
        if (problem != lastError_) Log::Error("Sound play error: " + problem, this);
        lastError_ = problem;
        return;
    }
    // Forgetting the error here means the same problem is logged again if it returns after a
    // working start.
    lastError_.clear();
    source->pitch = Random::Range(0.9f, 1.1f);
    if (entry->soundDelay > 0) {
        source->clip = entry->clip;
        source->PlayDelayed(entry->soundDelay);
    } else {
        source->PlayOneShot(entry->clip);
    }
    currentSound = *entry;
    lastPlayTime = Time::time();
    isSoundPlaying = true;
    // The delay counts too: a 2 s clip with a soundDelay of 0.5 keeps the flag set for 2.5 s.
    Invoke("ResetSoundPlaying", entry->clip->length() + entry->soundDelay, [this] { ResetSoundPlaying(); });
}

void AiPlayerSounds::ResetSoundPlaying() { isSoundPlaying = false; }

}  // namespace nw
