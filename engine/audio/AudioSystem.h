#pragma once
// The audio module's per-frame work. At the start of each frame every playing voice advances
// by the frame's real time (times pitch, held by pauses); delayed plays start when due and
// non-looping voices end exactly at their clip's length. At the end of the frame the output
// renders that state: OpenAL Soft on the sound card, OpenAL Soft's loopback mixer into memory,
// or nothing at all (no device, CI, forced silent) - the state is the same in every case.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/base/Math.h"
#include "engine/scene/Object.h"
#include "engine/time/Engine.h"

namespace nw {

class AudioSource;
class AudioClip;
class GameObject;

enum class AudioOutputMode {
    Auto,      // $NIGHTWARD_AUDIO (silent | device | loopback) if set, else Device
    Device,    // the default sound device; silent with one info line when none can be opened
    Silent,    // no output at all
    Loopback,  // OpenAL Soft mixes into memory each frame (tests that want real mixing)
};

// One start of a sound, for tests and the scenario runner.
struct PlayRecord {
    uint64_t sequence = 0;       // increasing over the process
    std::string clip;            // clip name
    std::string object;          // name of the source's object
    Ref<GameObject> gameObject;  // the source's object while it lives
    std::string kind;            // "Play", "PlayDelayed" (recorded when it starts) or "PlayOneShot"
    uint64_t frame = 0;
    double realtime = 0;
};

// A voice as the output renders it this frame.
struct VoiceState {
    uint64_t id = 0;
    std::string clip;
    Ref<AudioSource> source;
    bool oneShot = false;
    double time = 0;        // seconds into the clip
    bool held = false;      // paused (own pause, global pause, application pause, pitch 0)
    float gain = 0;         // volume * volume scale * global volume * distance (mute: 0)
    float pitch = 1;
    bool looping = false;
    Vector3 position;       // relative to the listener, in the listener's axes (+z ahead)
    bool rendered = false;  // has a device voice now (false when silent or over the voice budget)
};

class AudioSystem : public EngineSystem {
public:
    AudioSystem();
    ~AudioSystem() override;

    // ---- output
    // For engines created from now on.
    static void SetOutputMode(AudioOutputMode mode);
    static AudioOutputMode requestedOutputMode();
    // What this engine runs: never Auto; Device falls back to Silent without a sound card.
    AudioOutputMode outputMode() const { return mode_; }
    bool silent() const { return mode_ == AudioOutputMode::Silent; }
    // Loopback only: the stereo interleaved samples mixed during the last frame, and in all.
    const std::vector<float>& lastRendered() const { return lastRendered_; }
    uint64_t renderedFrames() const { return renderedFrames_; }
    int renderedVoiceCount() const;

    // ---- state
    std::vector<VoiceState> Voices() const;
    // The current engine's audio system, or null.
    static AudioSystem* Current();

    // ---- play log (process-wide; cleared when an engine starts)
    static std::vector<PlayRecord> Played();
    static std::vector<PlayRecord> PlayedSince(uint64_t sequence);
    static std::vector<PlayRecord> TakePlayed();
    static void ClearPlayed();
    static uint64_t LastPlaySequence();
    // Also writes the clip name to the probe channel "sound".
    static void RecordPlay(const AudioSource& source, const AudioClip& clip, const char* kind);

    // ---- EngineSystem
    void BeginFrame() override;
    void EndFrame() override;
    void OnApplicationPause(bool paused) override;

    // ---- used by AudioSource
    void Register(AudioSource* source);
    void Unregister(AudioSource* source);
    static uint64_t NextVoiceId();

private:
    std::vector<VoiceState> BuildVoices(bool withRendered) const;

    struct Output;
    std::unique_ptr<Output> output_;
    AudioOutputMode mode_ = AudioOutputMode::Silent;
    std::vector<Ref<AudioSource>> sources_;
    bool appPaused_ = false;
    std::vector<float> lastRendered_;
    uint64_t renderedFrames_ = 0;
};

}  // namespace nw
