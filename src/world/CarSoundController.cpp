/*
 * Runs the car's engine audio as a small state machine on one looping source, swapping its clip
 * between idle and running. StartEngine and StopEngine flip isEngineRunning, and UpdateEngineSound
 * ignores speed while that flag is off. Playback reaches the source through Source(), which
 * creates it on demand, while StopEngine checks the field so that stopping never creates one.
 */
#include "src/world/CarSoundController.h"

#include "engine/base/Math.h"
#include "engine/reflect/Register.h"
#include "engine/scene/GameObject.h"

namespace nw {

NW_REGISTER_COMPONENT(CarSoundController, Component) {
    t.Field("engineAudioSource", &CarSoundController::engineAudioSource);
    t.Field("engineStartSound", &CarSoundController::engineStartSound);
    t.Field("idleSound", &CarSoundController::idleSound);
    t.Field("engineRunningSound", &CarSoundController::engineRunningSound);
    t.Field("enginePitchMin", &CarSoundController::enginePitchMin);
    t.Field("enginePitchMax", &CarSoundController::enginePitchMax);
    t.Field("engineVolumeMin", &CarSoundController::engineVolumeMin);
    t.Field("engineVolumeMax", &CarSoundController::engineVolumeMax);
    t.Field("isEngineRunning", &CarSoundController::isEngineRunning);
    t.Field("currentSpeedRatio", &CarSoundController::currentSpeedRatio);
    t.Method("StartEngine", &CarSoundController::StartEngine);
    t.Method("StopEngine", &CarSoundController::StopEngine);
    t.Method("UpdateEngineSound", &CarSoundController::UpdateEngineSound);
    t.Method("PlayIdleSound", &CarSoundController::PlayIdleSound);
}

void CarSoundController::Start() { StartCoroutine(StartRoutine()); }

Routine CarSoundController::StartRoutine() {
    co_await Wait(0.7f);
    Source();
}

AudioSource* CarSoundController::Source() {
    // The car's start may ask for the engine in the same frame the source is made: whichever
    // comes first makes it.
    if (!engineAudioSource) {
        AudioSource* s = gameObject()->AddComponent<AudioSource>();
        s->playOnAwake = false;
        s->spatialBlend = 1;
        s->loop = true;
        engineAudioSource = Ref<AudioSource>(s);
    }
    return engineAudioSource.get();
}

// With isRunning true the ignition sound is skipped and idle starts at once; with false, idle
// follows 0.2 s after it. A call while the engine runs does nothing.
void CarSoundController::StartEngine(bool isRunning) {
    if (isEngineRunning) return;
    if (isRunning) {
        PlayIdleSound();
    } else {
        if (engineStartSound) Source()->PlayOneShot(engineStartSound);
        Invoke("PlayIdleSound", 0.2f, [this] { PlayIdleSound(); });
    }
    isEngineRunning = true;
}

void CarSoundController::StopEngine() {
    if (!isEngineRunning) return;
    // Without this, an idle loop still waiting out its 0.2 s would start after the stop.
    CancelInvoke("PlayIdleSound");
    if (engineAudioSource) engineAudioSource->Stop();
    isEngineRunning = false;
}

void CarSoundController::UpdateEngineSound(float speedRatio) {
    if (!isEngineRunning) return;
    const float ratio = Mathf::Clamp01(speedRatio);
    currentSpeedRatio = ratio;
    AudioSource* s = Source();
    if (ratio > 0.01f) {
        // Play is called on a clip change alone; calling it on each update would keep restarting
        // the loop.
        if (s->clip.get() != engineRunningSound.get() && engineRunningSound) {
            s->clip = engineRunningSound;
            s->Play();
        }
        // Linear blend: with the default limits a ratio of 0.5 gives pitch 0.8 + 0.7 * 0.5 = 1.15
        // and volume 0.3 + 0.4 * 0.5 = 0.5.
        s->pitch = enginePitchMin + (enginePitchMax - enginePitchMin) * ratio;
        s->volume = engineVolumeMin + (engineVolumeMax - engineVolumeMin) * ratio;
    } else if (engineRunningSound && s->clip.get() == engineRunningSound.get()) {
        // Reached just when the running clip is current, so an idle loop already playing is not
        // restarted.
        PlayIdleSound();
    }
}

void CarSoundController::PlayIdleSound() {
    if (!idleSound) return;
    AudioSource* s = Source();
    s->clip = idleSound;
    s->pitch = 1;
    s->volume = engineVolumeMin;
    s->Play();
}

}  // namespace nw
