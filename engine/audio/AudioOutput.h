#pragma once
// Internal to the audio module: what a sound output is handed each frame. The OpenAL Soft
// implementation lives in AudioOutputAL.cpp; nothing outside engine/audio includes this.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/audio/AudioClip.h"
#include "engine/base/Math.h"

namespace nw::audio_detail {

struct RenderVoice {
    uint64_t id = 0;
    std::shared_ptr<AudioClip> clip;
    double time = 0;
    uint64_t seekSerial = 0;
    bool held = false;
    bool looping = false;
    float gain = 1, pitch = 1;
    Vector3 position;  // listener-relative, left-handed (+z ahead, +x right, +y up)
    int priority = 128;
};

class AudioOutput {
public:
    virtual ~AudioOutput() = default;
    // `voices` is ordered by importance; the output renders as many as it has voices for.
    // `realDelta` is the frame's real time (the loopback mixer renders that much).
    virtual void Sync(const std::vector<RenderVoice>& voices, double realDelta) = 0;
    virtual bool IsRendered(uint64_t id) const = 0;
    virtual int renderedCount() const = 0;
    // Loopback: the stereo interleaved samples mixed during the last Sync.
    virtual const std::vector<float>* lastMix() const { return nullptr; }
};

// The default sound device, shared by every engine of the process. Null with a reason when
// none can be opened; a failure is remembered, so the device is tried once per process.
std::unique_ptr<AudioOutput> OpenDeviceOutput(std::string& why);
// OpenAL Soft's loopback mixer, one per engine.
std::unique_ptr<AudioOutput> OpenLoopbackOutput(std::string& why);

void ResetAudioGlobals();

}  // namespace nw::audio_detail
