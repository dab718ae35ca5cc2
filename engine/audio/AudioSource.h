#pragma once
// A sound emitter on an object. Its own clip is played with Play / PlayDelayed and controlled
// with Pause, UnPause, Stop and time; PlayOneShot layers extra clips over it, each on its own
// voice. Playback advances with the engine clock's real (unscaled) frame time times pitch, so
// the state is the same with a sound card, without one, and at time scale 0.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/audio/AudioClip.h"
#include "engine/scene/Component.h"
#include "engine/scene/Assets.h"

namespace nw {

enum class AudioRolloffMode {
    Logarithmic = 0,  // gain = minDistance / distance, no further fall beyond maxDistance
    Linear = 1,       // full at minDistance down to silence at maxDistance
};

class AudioSource : public Component {
public:
    // ---- authored settings (plain fields; changes apply from the next frame, a new clip at once)
    AssetRef<AudioClip> clip;        // the source's own clip; assigning another one stops it
    float volume = 1.0f;             // 0..1
    float pitch = 1.0f;              // playback speed, 0..3; 0 holds the sound where it is
    bool loop = false;
    bool playOnAwake = true;         // Play() each time the source is enabled
    bool mute = false;               // silent, but keeps advancing
    float spatialBlend = 0.0f;       // 0 = 2D (no distance, no direction), 1 = fully 3D
    float minDistance = 1.0f;
    float maxDistance = 500.0f;
    AudioRolloffMode rolloffMode = AudioRolloffMode::Logarithmic;
    int priority = 128;              // 0 most important .. 256; decides who keeps a device voice
    bool ignoreListenerPause = false;  // keeps playing through AudioListener::SetPause(true)

    // ---- playing
    // Starts the clip from the beginning (or from the time set while it was stopped); replaces
    // a pending delayed start and ends a pause. Nothing happens without a clip.
    void Play();
    // Starts the clip after `delay` seconds of real time (held while paused).
    void PlayDelayed(float delay);
    // Plays `clip` once over whatever plays, at volume * volumeScale (above 1 allowed). It does
    // not touch the source's own clip, time or loop.
    void PlayOneShot(const AssetRef<AudioClip>& oneShot);
    void PlayOneShot(const AssetRef<AudioClip>& oneShot, float volumeScale);
    void PlayOneShot(const std::shared_ptr<AudioClip>& oneShot, float volumeScale = 1.0f);
    // Holds every voice of this source (the clip, one-shots, a pending delayed start).
    void Pause();
    void UnPause();
    // Ends every voice and forgets a pending start; time goes back to 0.
    void Stop();

    // ---- state
    // Something of this source sounds or waits for its delayed start, and it is not paused
    // with Pause(). A global listener pause leaves it true: the sound is held, not stopped.
    bool isPlaying() const;
    bool isPaused() const { return paused_; }
    // The own clip's playback position in seconds. Setting it while the clip plays seeks;
    // while stopped, the next Play starts there. Clamped to [0, clip length].
    float time() const;
    void SetTime(float seconds);
    // Voices sounding or waiting: the own clip (0 or 1) plus one-shots.
    int voiceCount() const;
    int oneShotCount() const { return static_cast<int>(oneShots_.size()); }
    // The clip the source's own voice plays now (null when it does not).
    std::shared_ptr<AudioClip> playingClip() const;

    // Distance attenuation alone, for this source's rolloff settings.
    float DistanceGain(float distance) const;
    // What the listener hears of a voice of this source scaled by `volumeScale`, at `distance`
    // from the listener: volume, mute, global volume, rolloff and spatial blend together.
    float EffectiveGain(float distance, float volumeScale = 1.0f) const;

    // ---- lifecycle
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

    // ---- used by the audio system
    struct Voice {
        uint64_t id = 0;
        std::shared_ptr<AudioClip> clip;
        double time = 0;         // seconds into the clip
        double delay = 0;        // seconds left before it starts
        float volumeScale = 1;
        bool oneShot = false;
        uint64_t seekSerial = 0;  // bumps when time is set from outside, so the device seeks
        const char* kind = "Play";
    };
    // Advance by `realDelta` seconds unless held; `listenerPaused` is the global pause.
    void Advance(double realDelta, bool listenerPaused);
    // Held: paused here, or by the global pause (unless ignoring it).
    bool IsHeld(bool listenerPaused) const { return paused_ || (listenerPaused && !ignoreListenerPause); }
    const std::optional<Voice>& mainVoice() const { return main_; }
    const std::vector<Voice>& oneShots() const { return oneShots_; }

private:
    bool CanPlay(const char* what) const;
    bool MainActive() const;
    void StartMain(double delay, const char* kind);

    std::optional<Voice> main_;
    std::vector<Voice> oneShots_;
    bool paused_ = false;
    double startAt_ = -1;  // time set while stopped
    bool registered_ = false;
};

}  // namespace nw
