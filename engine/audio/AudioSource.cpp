/*
 * Keeps playback as plain numbers: at most one main voice for the source's own clip, plus a list
 * of one-shots. The play methods create voices, Advance moves their positions by real time and
 * pitch and drops those that end, and Stop clears them all. No sound device is consulted, so
 * positions and endings do not depend on one. A position set while stopped waits in startAt_ until
 * the next start uses it, and a seek during play bumps seekSerial instead.
 */
#include "engine/audio/AudioSource.h"

#include <algorithm>
#include <cmath>

#include "engine/audio/AudioListener.h"
#include "engine/audio/AudioSystem.h"
#include "engine/base/Log.h"
#include "engine/reflect/Register.h"

namespace nw {

namespace {
// A voice counts as ended this close to its clip's end: frame times are floats, and a clip
// must end on the frame its length is reached, not one later.
constexpr double kEndEpsilon = 1e-6;
constexpr float kMaxPitch = 3.0f;
}  // namespace

NW_REGISTER_ENUM(AudioRolloffMode, {{"Logarithmic", AudioRolloffMode::Logarithmic}, {"Linear", AudioRolloffMode::Linear}});

NW_REGISTER_COMPONENT(AudioSource, Component) {
    t.Field("clip", &AudioSource::clip);
    t.Field("volume", &AudioSource::volume);
    t.Field("pitch", &AudioSource::pitch);
    t.Field("loop", &AudioSource::loop);
    t.Field("playOnAwake", &AudioSource::playOnAwake);
    t.Field("mute", &AudioSource::mute);
    t.Field("spatialBlend", &AudioSource::spatialBlend);
    t.Field("minDistance", &AudioSource::minDistance);
    t.Field("maxDistance", &AudioSource::maxDistance);
    t.Field("rolloffMode", &AudioSource::rolloffMode);
    t.Field("priority", &AudioSource::priority);
    t.Field("ignoreListenerPause", &AudioSource::ignoreListenerPause);
    t.Method("Play", &AudioSource::Play);
    t.Method("PlayDelayed", &AudioSource::PlayDelayed);
    t.Method("PlayOneShot", static_cast<void (AudioSource::*)(const AssetRef<AudioClip>&)>(&AudioSource::PlayOneShot));
    t.Method("Pause", &AudioSource::Pause);
    t.Method("UnPause", &AudioSource::UnPause);
    t.Method("Stop", &AudioSource::Stop);
}

// ---- playing

bool AudioSource::CanPlay(const char* what) const {
    if (!gameObject() || !isActiveAndEnabled()) {
        Log::Warning(std::string("AudioSource.") + what + ": cannot play a disabled audio source", this);
        return false;
    }
    return true;
}

// A voice whose clip is no longer the assigned one counts as stopped at once, even though main_
// stays filled until the next Advance clears it.
bool AudioSource::MainActive() const { return main_ && main_->clip == clip.shared(); }

// Replaces the main voice but leaves one-shots running. startAt_ is used up by the start, and
// survives if there is no clip. A delayed start is not recorded here; Advance records it when the
// delay runs out.
void AudioSource::StartMain(double delay, const char* kind) {
    main_.reset();
    paused_ = false;
    if (!clip) return;
    Voice v;
    v.id = AudioSystem::NextVoiceId();
    v.clip = clip.shared();
    v.time = startAt_ >= 0 ? std::min(startAt_, clip->lengthPrecise()) : 0.0;
    v.delay = delay;
    v.kind = kind;
    startAt_ = -1;
    main_ = std::move(v);
    if (delay <= 0) AudioSystem::RecordPlay(*this, *clip, kind);
}

void AudioSource::Play() {
    if (CanPlay("Play")) StartMain(0, "Play");
}

void AudioSource::PlayDelayed(float delay) {
    if (!CanPlay("PlayDelayed")) return;
    const double d = std::isfinite(delay) ? std::max(0.0f, delay) : 0.0;
    StartMain(d, d > 0 ? "PlayDelayed" : "Play");
}

void AudioSource::PlayOneShot(const AssetRef<AudioClip>& oneShot) { PlayOneShot(oneShot.shared(), 1.0f); }
void AudioSource::PlayOneShot(const AssetRef<AudioClip>& oneShot, float volumeScale) {
    PlayOneShot(oneShot.shared(), volumeScale);
}

void AudioSource::PlayOneShot(const std::shared_ptr<AudioClip>& oneShot, float volumeScale) {
    if (!CanPlay("PlayOneShot")) return;
    if (!oneShot) {
        Log::Warning("AudioSource.PlayOneShot: called without a clip", this);
        return;
    }
    Voice v;
    v.id = AudioSystem::NextVoiceId();
    v.clip = oneShot;
    v.volumeScale = std::isfinite(volumeScale) ? std::max(0.0f, volumeScale) : 1.0f;
    v.oneShot = true;
    v.kind = "PlayOneShot";
    oneShots_.push_back(std::move(v));
    AudioSystem::RecordPlay(*this, *oneShot, "PlayOneShot");
}

void AudioSource::Pause() { paused_ = true; }
void AudioSource::UnPause() { paused_ = false; }

void AudioSource::Stop() {
    main_.reset();
    oneShots_.clear();
    paused_ = false;
    startAt_ = -1;
}

// ---- state

bool AudioSource::isPlaying() const { return !paused_ && (MainActive() || !oneShots_.empty()); }

float AudioSource::time() const {
    if (MainActive()) return static_cast<float>(main_->time);
    return startAt_ >= 0 ? static_cast<float>(startAt_) : 0.0f;
}

// Without a clip the length is 0, so the stored position is 0 too. During a delayed start this
// moves the point where the clip will begin, not the delay.
void AudioSource::SetTime(float seconds) {
    if (!std::isfinite(seconds)) return;
    const double len = clip ? clip->lengthPrecise() : 0.0;
    const double t = std::clamp(static_cast<double>(seconds), 0.0, len);
    if (MainActive()) {
        main_->time = t;
        ++main_->seekSerial;
    } else {
        startAt_ = t;
    }
}

int AudioSource::voiceCount() const { return (MainActive() ? 1 : 0) + static_cast<int>(oneShots_.size()); }

std::shared_ptr<AudioClip> AudioSource::playingClip() const { return MainActive() ? main_->clip : nullptr; }

// Logarithmic with range 1..500 gives 0.25 at distance 4 and stays at 0.002 beyond 500; linear
// with range 1..11 gives 0.5 at 6. The floor on minD prevents division by zero, and a maximum
// below the minimum is raised to it, which makes linear a hard cut.
float AudioSource::DistanceGain(float distance) const {
    const float minD = std::max(0.0001f, minDistance);
    const float maxD = std::max(minD, maxDistance);
    const float d = std::max(0.0f, distance);
    if (rolloffMode == AudioRolloffMode::Linear) {
        if (maxD <= minD) return d <= minD ? 1.0f : 0.0f;
        return 1.0f - Mathf::Clamp01((d - minD) / (maxD - minD));
    }
    return minD / std::clamp(d, minD, maxD);
}

// The blend mixes full gain with the distance gain: 0.5 with a distance gain of 0.25 gives 0.5 +
// 0.125 = 0.625. volumeScale is not clamped, so the result can exceed 1.
float AudioSource::EffectiveGain(float distance, float volumeScale) const {
    if (mute) return 0.0f;
    const float blend = Mathf::Clamp01(spatialBlend);
    const float spatial = (1.0f - blend) + blend * DistanceGain(distance);
    return Mathf::Clamp01(volume) * volumeScale * AudioListener::volume() * spatial;
}

// ---- advancing

void AudioSource::Advance(double realDelta, bool listenerPaused) {
    // Comes before the held check so that a swapped clip is dropped even while the source is
    // paused.
    if (main_ && main_->clip != clip.shared()) main_.reset();  // the clip was swapped: it stopped
    if (IsHeld(listenerPaused) || realDelta <= 0) return;
    const double rate = std::clamp(static_cast<double>(pitch), 0.0, static_cast<double>(kMaxPitch));
    if (main_) {
        double dt = realDelta;
        if (main_->delay > 0) {
            main_->delay -= dt;
            if (main_->delay > kEndEpsilon) {
                dt = 0;
            } else {
                // With 0.02 s of delay left and a 0.05 s frame, the delay falls to -0.03, so the
                // clip advances 0.03 s times pitch in this same frame.
                dt = std::max(0.0, -main_->delay);  // what is left of this frame after the delay
                main_->delay = 0;
                AudioSystem::RecordPlay(*this, *main_->clip, main_->kind);
            }
        }
        if (dt > 0 || main_->delay <= 0) {
            const double len = main_->clip->lengthPrecise();
            main_->time += dt * rate;
            if (main_->time >= len - kEndEpsilon) {
                if (loop && len > 0) {
                    main_->time = std::fmod(main_->time, len);
                    // fmod carries the overshoot into the next round: 2.05 in a 2 s clip becomes
                    // 0.05. A time just short of the end comes back unchanged, so it is set to 0
                    // here.
                    if (main_->time >= len - kEndEpsilon) main_->time = 0;
                } else {
                    main_.reset();
                }
            }
        }
    }
    // One-shots share the source's pitch but not its loop setting, so each ends after one pass.
    for (Voice& v : oneShots_) v.time += realDelta * rate;
    std::erase_if(oneShots_, [](const Voice& v) { return v.time >= v.clip->lengthPrecise() - kEndEpsilon; });
}

// ---- lifecycle

void AudioSource::OnEnable() {
    if (AudioSystem* s = AudioSystem::Current()) {
        s->Register(this);
        registered_ = true;
    }
    if (playOnAwake && clip) StartMain(0, "Play");
}

void AudioSource::OnDisable() {
    Stop();
    // Unregisters only if OnEnable found a system to register with; the flag is cleared either
    // way, ready for the next enable.
    if (registered_)
        if (AudioSystem* s = AudioSystem::Current()) s->Unregister(this);
    registered_ = false;
}

void AudioSource::OnDestroy() { Stop(); }

}  // namespace nw
