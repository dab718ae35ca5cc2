/*
 * Keeps one process-wide record of the pause flag, the master volume and the listeners in the
 * order they were enabled. OnEnable appends to that list and OnDisable removes from it, while
 * Active walks it from the front, so the next enabled listener takes over when the first one goes.
 */
#include "engine/audio/AudioListener.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/base/Log.h"
#include "engine/reflect/Register.h"
#include "engine/scene/Object.h"

namespace nw {

namespace {
struct Globals {
    bool paused = false;
    float volume = 1.0f;
    std::vector<Ref<AudioListener>> enabled;  // in the order they were enabled
};
Globals& G() {
    static Globals g;
    return g;
}
}  // namespace

NW_REGISTER_COMPONENT(AudioListener, Component) {}

void AudioListener::SetPause(bool paused) { G().paused = paused; }
bool AudioListener::pause() { return G().paused; }
// NaN and infinities give full volume; std::clamp alone would let a NaN through into the gains.
void AudioListener::SetVolume(float v) { G().volume = std::isfinite(v) ? std::clamp(v, 0.0f, 1.0f) : 1.0f; }
float AudioListener::volume() { return G().volume; }

AudioListener* AudioListener::Active() {
    auto& list = G().enabled;
    // Refs to destroyed listeners test false; dropping them first keeps the loop below from
    // dereferencing one.
    std::erase_if(list, [](const Ref<AudioListener>& r) { return !r; });
    for (const auto& r : list)
        if (r->isActiveAndEnabled()) return r.get();
    return nullptr;
}

void AudioListener::OnEnable() {
    if (Active() && Active() != this)
        Log::Warning("AudioListener: there are 2 audio listeners in the scene; the first one enabled is used", this);
    G().enabled.push_back(Ref<AudioListener>(this));
}

void AudioListener::OnDisable() {
    std::erase_if(G().enabled, [this](const Ref<AudioListener>& r) { return !r || r.get() == this; });
}

namespace audio_detail {
// An engine starting afresh (a new run, a restart) starts with the audio unpaused at full volume.
void ResetAudioGlobals() {
    G().paused = false;
    G().volume = 1.0f;
}
}  // namespace audio_detail

}  // namespace nw
