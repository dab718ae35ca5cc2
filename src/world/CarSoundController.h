#pragma once
// The opening drive's engine sound, all through one audio source on the car: ignition then an
// idle loop when the engine starts, a running loop whose pitch and volume rise with the speed
// ratio, back to idle at a crawl (ratio 0.01 or less), silence when the engine stops.
#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/scene/Assets.h"
#include "engine/scene/Component.h"
#include "engine/time/Routine.h"

namespace nw {

class CarSoundController : public Component {
public:
    Ref<AudioSource> engineAudioSource;  // made at start (3D, looping) when not authored
    AssetRef<AudioClip> engineStartSound;
    AssetRef<AudioClip> idleSound;
    AssetRef<AudioClip> engineRunningSound;
    float enginePitchMin = 0.8f;
    float enginePitchMax = 1.5f;
    float engineVolumeMin = 0.3f;  // also the idle volume
    float engineVolumeMax = 0.7f;
    bool isEngineRunning = false;
    float currentSpeedRatio = 0;

    void Start() override;

    void StartEngine(bool isRunning);
    void StopEngine();
    void UpdateEngineSound(float speedRatio);
    void PlayIdleSound();

private:
    Routine StartRoutine();
    AudioSource* Source();
};

}  // namespace nw
