/*
 * Drives one sound source from the listener's distance. Start silences the source and allocates
 * the buffers, Update runs the range test and moves the volume a step towards its target, and
 * OnDestroy frees the buffers.
 */
#include "src/world/AudioZone.h"

#include <cstdio>

#include "engine/audio/AudioListener.h"
#include "engine/base/Log.h"
#include "engine/reflect/Register.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Transform.h"
#include "engine/time/Time.h"

namespace nw {

NW_REGISTER_COMPONENT(AudioZone, Component) {
    t.Field("triggerRadius", &AudioZone::triggerRadius);
    t.Field("playOnce", &AudioZone::playOnce);
    t.Field("loop", &AudioZone::loop);
    t.Field("debug", &AudioZone::debug);
    t.Field("maxVolume", &AudioZone::maxVolume);
    t.Field("minVolume", &AudioZone::minVolume);
    t.Field("fadeSpeed", &AudioZone::fadeSpeed);
    t.Field("audioSource", &AudioZone::audioSource);
    t.Field("hasPlayed", &AudioZone::hasPlayed);
}

void DistanceCheckJob::Execute() { result[0] = Vector3::Distance(zonePos[0], listenerPos[0]) <= triggerRadius; }

void AudioZone::Start() {
    if (!audioSource) audioSource = Ref<AudioSource>(GetComponent<AudioSource>());
    if (AudioSource* s = audioSource.get()) {
        s->playOnAwake = false;
        s->loop = loop;
        s->volume = 0;
    }
    zonePosition = NativeValue<Vector3>::Allocate();
    listenerPosition = NativeValue<Vector3>::Allocate();
    result = NativeValue<bool>::Allocate();
}

void AudioZone::OnDestroy() {
    // The checks cover a zone destroyed before Start allocated its buffers.
    if (zonePosition.IsCreated()) zonePosition.Dispose();
    if (listenerPosition.IsCreated()) listenerPosition.Dispose();
    if (result.IsCreated()) result.Dispose();
}

float AudioZone::TargetVolume(float d) const {
    // Falls in a straight line from maxVolume at the centre to minVolume at the rim: with radius
    // 10 and volumes 1 and 0.1, distance 5 gives 0.55. A zero radius avoids the division and
    // counts only the exact centre as inside.
    const float f = triggerRadius != 0 ? Mathf::Clamp01(d / triggerRadius) : (d > 0 ? 1.0f : 0.0f);
    return minVolume + (maxVolume - minVolume) * (1 - f);
}

void AudioZone::Update() {
    const AudioListener* listener = AudioListener::Active();
    if (!listener || !result.IsCreated()) return;
    const Vector3 zone = transform()->position();
    const Vector3 ears = listener->transform()->position();
    zonePosition[0] = zone;
    listenerPosition[0] = ears;
    DistanceCheckJob job{zonePosition, listenerPosition, triggerRadius, result};
    // The job is a copy, but its result buffer is the zone's own; it may be read only after
    // Complete() returns.
    Jobs::Schedule([job]() mutable { job.Execute(); }).Complete();
    const float d = Vector3::Distance(zone, ears);
    const bool inRange = result[0];
    if (debug) {
        char line[96];
        std::snprintf(line, sizeof line, "[AudioZone] InRange: %s | Distance: %.2f", inRange ? "True" : "False", d);
        Log::Info(line, this);
    }
    AudioSource* s = audioSource.get();
    if (!s) return;
    const float step = fadeSpeed * Time::deltaTime();
    if (inRange) {
        // A sound that ran out while the listener stayed inside starts again here, unless playOnce
        // is set.
        if (!s->isPlaying() && (!playOnce || !hasPlayed)) {
            s->Play();
            hasPlayed = true;
        }
        s->volume = Mathf::MoveTowards(s->volume, TargetVolume(d), step);
    } else {
        s->volume = Mathf::MoveTowards(s->volume, 0, step);
        // Stops only once the fade is nearly silent, so leaving does not cut the sound off. A
        // looping source plays on at zero volume.
        if (s->volume <= 0.01f && s->isPlaying() && !loop) s->Stop();
    }
}

}  // namespace nw
