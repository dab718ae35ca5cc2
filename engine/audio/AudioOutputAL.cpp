// OpenAL Soft renders the audio state; it never decides it. Each voice of the engine's state
// gets an OpenAL source (while the voice budget lasts), positioned relative to the listener,
// with the gain and pitch the state computed. Distance attenuation is the state's own, so the
// OpenAL distance model is off.
#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>

#include <dlfcn.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <unordered_map>
#include <unordered_set>

#include "engine/audio/AudioOutput.h"
#include "engine/base/Log.h"

namespace nw::audio_detail {

namespace {

constexpr int kRate = AudioClip::kDefaultFrequency;
constexpr int kMaxVoices = 64;
// A device voice further than this from the state's position is moved back onto it.
constexpr double kDriftLimit = 0.25;

// Owns one device, its context and the sample buffers uploaded into it. Each AlOutput holds it
// through a shared_ptr, and OpenDeviceOutput keeps one more in a static, so it closes only when
// the last holder lets go.
struct AlDevice {
    ALCdevice* device = nullptr;
    ALCcontext* context = nullptr;
    bool loopback = false;
    LPALCRENDERSAMPLESSOFT render = nullptr;
    int maxVoices = 32;

    struct BufferEntry {
        std::weak_ptr<AudioClip> clip;
        ALuint buffer = 0;
    };
    // Keyed by raw address, which a later clip can reuse once the first is freed. The weak_ptr in
    // the entry tells the two apart without keeping a clip alive for its buffer's sake.
    std::unordered_map<const AudioClip*, BufferEntry> buffers;

    ~AlDevice() {
        // Order matters: buffers can be deleted only while their context is current, the context
        // must stop being current before it is destroyed, and the device goes last. Either pointer
        // may be null after a failed open, so each is tested.
        if (context) {
            MakeCurrent();
            for (auto& [k, b] : buffers) alDeleteBuffers(1, &b.buffer);
            buffers.clear();
            alcMakeContextCurrent(nullptr);
            alcDestroyContext(context);
        }
        if (device) alcCloseDevice(device);
    }

    // AL calls act on the current context, and a device and loopback mixers can exist side by
    // side, so Sync and both destructors call this before touching a source or buffer.
    void MakeCurrent() const {
        if (alcGetCurrentContext() != context) alcMakeContextCurrent(context);
    }

    bool Init(std::string& why) {
        context = alcCreateContext(device, nullptr);
        if (!context) {
            why = "the sound device gave no context";
            return false;
        }
        MakeCurrent();
        alDistanceModel(AL_NONE);
        ALCint mono = 0;
        alcGetIntegerv(device, ALC_MONO_SOURCES, 1, &mono);
        // Leaves four of the device's mono sources unused and keeps the result within 4..64: 255
        // sources give 64, 32 give 28 and 6 give 4.
        maxVoices = std::clamp(static_cast<int>(mono) - 4, 4, kMaxVoices);
        return true;
    }

    // Uploads a clip once as 16-bit PCM and returns the cached buffer on later calls. Returns 0
    // when AL refuses to create or fill the buffer; nothing is cached then, so a later Sync can
    // try again.
    ALuint BufferFor(const std::shared_ptr<AudioClip>& clip) {
        auto it = buffers.find(clip.get());
        if (it != buffers.end()) {
            if (it->second.clip.lock() == clip) return it->second.buffer;
            alDeleteBuffers(1, &it->second.buffer);  // same address, another clip
            buffers.erase(it);
        }
        alGetError();
        ALuint b = 0;
        alGenBuffers(1, &b);
        if (alGetError() != AL_NO_ERROR) return 0;
        const std::vector<int16_t> pcm = clip->ToInt16();
        const ALenum format = clip->channels() == 2 ? AL_FORMAT_STEREO16 : AL_FORMAT_MONO16;
        alBufferData(b, format, pcm.data(), static_cast<ALsizei>(pcm.size() * sizeof(int16_t)), clip->frequency());
        if (alGetError() != AL_NO_ERROR) {
            alDeleteBuffers(1, &b);
            return 0;
        }
        buffers[clip.get()] = {clip, b};
        return b;
    }

    // Buffers of clips nobody holds any more (no voice plays them: the caller has let go of
    // the sources of voices that ended).
    void PurgeBuffers() {
        for (auto it = buffers.begin(); it != buffers.end();) {
            if (it->second.clip.expired()) {
                alDeleteBuffers(1, &it->second.buffer);
                it = buffers.erase(it);
            } else {
                ++it;
            }
        }
    }
};

class AlOutput final : public AudioOutput {
public:
    explicit AlOutput(std::shared_ptr<AlDevice> dev) : dev_(std::move(dev)) {}

    // The sources belong to this output while the device may be shared, so they are deleted here.
    // They go before the purge because AL refuses to delete a buffer that a source still uses.
    ~AlOutput() override {
        dev_->MakeCurrent();
        for (auto& [id, s] : sources_) {
            alSourceStop(s.source);
            alSourcei(s.source, AL_BUFFER, 0);
            alDeleteSources(1, &s.source);
        }
        for (ALuint s : spare_) alDeleteSources(1, &s);
        dev_->PurgeBuffers();
    }

    // Works in a fixed order: pick the voices within the budget, release the sources of all
    // others, purge buffers, then create or update. Releasing first detaches buffers so the purge
    // can delete them, and refills spare_ so that new voices can take those sources in the same
    // call.
    void Sync(const std::vector<RenderVoice>& voices, double realDelta) override {
        dev_->MakeCurrent();
        std::unordered_set<uint64_t> wanted;
        for (const RenderVoice& v : voices) {
            if (static_cast<int>(wanted.size()) >= dev_->maxVoices) break;
            if (v.clip && v.clip->samples() > 0) wanted.insert(v.id);
        }
        for (auto it = sources_.begin(); it != sources_.end();) {
            if (wanted.count(it->first)) {
                ++it;
                continue;
            }
            Release(it->second.source);
            it = sources_.erase(it);
        }
        dev_->PurgeBuffers();
        for (const RenderVoice& v : voices) {
            if (!wanted.count(v.id)) continue;
            auto it = sources_.find(v.id);
            if (it == sources_.end()) {
                const ALuint s = Acquire();
                if (!s) continue;  // out of device voices: this one stays virtual
                const ALuint buffer = dev_->BufferFor(v.clip);
                if (!buffer) {
                    spare_.push_back(s);
                    continue;
                }
                alSourcei(s, AL_SOURCE_RELATIVE, AL_TRUE);
                alSourcei(s, AL_BUFFER, static_cast<ALint>(buffer));
                // An offset set before the source starts takes effect when it plays, so a voice
                // that gets its source late comes in mid-clip. Storing the current seekSerial
                // keeps this position from counting as a new seek below.
                alSourcef(s, AL_SEC_OFFSET, static_cast<ALfloat>(v.time));
                it = sources_.emplace(v.id, Src{s, v.seekSerial}).first;
            }
            Src& src = it->second;
            const ALuint s = src.source;
            alSourcef(s, AL_GAIN, std::max(0.0f, v.gain));
            // AL needs a pitch above zero, hence the floor; a pitch of 0 is handled below by
            // pausing the source.
            alSourcef(s, AL_PITCH, std::clamp(v.pitch, 0.01f, 3.0f));
            alSourcei(s, AL_LOOPING, v.looping ? AL_TRUE : AL_FALSE);
            // OpenAL is right-handed (-z ahead); the engine is left-handed (+z ahead).
            alSource3f(s, AL_POSITION, v.position.x, v.position.y, -v.position.z);
            ALint state = AL_INITIAL;
            alGetSourcei(s, AL_SOURCE_STATE, &state);
            // A changed serial means the position was set from outside, so the device follows
            // however small the jump. Otherwise only drift beyond kDriftLimit is corrected, and
            // not in loopback, which mixes just the time it is given.
            const bool seeked = src.seekSerial != v.seekSerial;
            if (seeked) {
                alSourcef(s, AL_SEC_OFFSET, static_cast<ALfloat>(v.time));
                src.seekSerial = v.seekSerial;
            } else if (!dev_->loopback && state == AL_PLAYING) {
                ALfloat offset = 0;
                alGetSourcef(s, AL_SEC_OFFSET, &offset);
                double diff = std::fabs(offset - v.time);
                const double len = v.clip->lengthPrecise();
                // Near the loop point the plain difference misleads. In a 2 s clip with the device
                // at 1.95 and the state at 0.05 it is 1.9, but the way round is 0.1, within the
                // limit, so no jump is made.
                if (v.looping && len > 0) diff = std::min(diff, len - diff);
                if (diff > kDriftLimit) alSourcef(s, AL_SEC_OFFSET, static_cast<ALfloat>(v.time));
            }
            const bool audible = !v.held && v.pitch > 0;
            // A held voice that has not started yet stays in AL_INITIAL with its source reserved,
            // and starts here on the first Sync that finds it audible.
            if (audible) {
                // A source the device finished a little early is left stopped, not restarted,
                // unless the state moved it back.
                if (state == AL_INITIAL || state == AL_PAUSED || (seeked && state == AL_STOPPED)) alSourcePlay(s);
            } else if (state == AL_PLAYING) {
                alSourcePause(s);
            }
        }
        if (dev_->loopback) RenderLoopback(realDelta);
    }

    bool IsRendered(uint64_t id) const override { return sources_.count(id) > 0; }
    int renderedCount() const override { return static_cast<int>(sources_.size()); }
    const std::vector<float>* lastMix() const override { return dev_->loopback ? &mix_ : nullptr; }

private:
    struct Src {
        ALuint source = 0;
        uint64_t seekSerial = 0;
    };

    ALuint Acquire() {
        if (!spare_.empty()) {
            const ALuint s = spare_.back();
            spare_.pop_back();
            return s;
        }
        alGetError();
        ALuint s = 0;
        alGenSources(1, &s);
        return alGetError() == AL_NO_ERROR ? s : 0;
    }

    // The rewind puts the source back in AL_INITIAL. Sync starts a newly assigned source from that
    // state, so a spare left in AL_STOPPED would stay silent for its next voice.
    void Release(ALuint s) {
        alSourceStop(s);
        alSourcei(s, AL_BUFFER, 0);
        alSourceRewind(s);
        spare_.push_back(s);
    }

    // carry_ keeps the fraction of a sample frame that did not fit, so rounding does not build up:
    // calls of 0.0101 s are 445.41 frames each and give 445, 445, then 446.
    void RenderLoopback(double realDelta) {
        carry_ += std::max(0.0, realDelta) * kRate;
        const double whole = std::floor(carry_);
        carry_ -= whole;
        const size_t frames = static_cast<size_t>(whole);
        mix_.assign(frames * 2, 0.0f);
        constexpr size_t kChunk = 4096;
        for (size_t at = 0; at < frames; at += kChunk) {
            const size_t n = std::min(kChunk, frames - at);
            dev_->render(dev_->device, mix_.data() + at * 2, static_cast<ALCsizei>(n));
        }
    }

    std::shared_ptr<AlDevice> dev_;
    std::unordered_map<uint64_t, Src> sources_;
    std::vector<ALuint> spare_;
    std::vector<float> mix_;
    double carry_ = 0;
};

extern "C" void QuietAlsaMessage(const char*, int, const char*, int, const char*, ...) {}

// Without a sound card ALSA and OpenAL Soft each print their complaints to stderr on every start
// (about nine lines), although the game just runs silent and says so itself. Unless the log
// shows information lines (--verbose), both are quietened for the device open: OpenAL Soft
// through its log level, ALSA through its error handler, set on the same libasound that OpenAL
// Soft loads (it is kept loaded for that).
class QuietDeviceOpen {
public:
    QuietDeviceOpen() {
        if (Log::ConsoleLevel() <= LogLevel::Info) return;
        if (!std::getenv("ALSOFT_LOGLEVEL")) {
            setenv("ALSOFT_LOGLEVEL", "0", 1);
            setLevel_ = true;
        }
        if (void* alsa = dlopen("libasound.so.2", RTLD_LAZY | RTLD_LOCAL)) {
            using Handler = void (*)(const char*, int, const char*, int, const char*, ...);
            if (auto set = reinterpret_cast<int (*)(Handler)>(dlsym(alsa, "snd_lib_error_set_handler"))) set(&QuietAlsaMessage);
        }
    }
    ~QuietDeviceOpen() {
        if (setLevel_) unsetenv("ALSOFT_LOGLEVEL");
    }

private:
    bool setLevel_ = false;
};

}  // namespace

// The first success is kept for the process, and each later call wraps it in a new AlOutput with
// its own sources but shared buffers. A failure is kept too, with its reason, and repeated without
// another attempt.
std::unique_ptr<AudioOutput> OpenDeviceOutput(std::string& why) {
    static std::shared_ptr<AlDevice> shared;
    static bool failed = false;
    static std::string failure;
    if (failed) {
        why = failure;
        return nullptr;
    }
    if (!shared) {
        auto dev = std::make_shared<AlDevice>();
        {
            QuietDeviceOpen quiet;
            dev->device = alcOpenDevice(nullptr);
        }
        // Describes a failed open; Init overwrites it when the context is what failed. Either way
        // dev goes out of scope on return and its destructor closes whatever was opened.
        std::string reason = "no sound device could be opened";
        if (!dev->device || !dev->Init(reason)) {
            failed = true;
            failure = reason;
            why = reason;
            return nullptr;
        }
        shared = std::move(dev);
    }
    return std::make_unique<AlOutput>(shared);
}

std::unique_ptr<AudioOutput> OpenLoopbackOutput(std::string& why) {
    if (!alcIsExtensionPresent(nullptr, "ALC_SOFT_loopback")) {
        why = "OpenAL Soft has no loopback mixer here";
        return nullptr;
    }
    auto open = reinterpret_cast<LPALCLOOPBACKOPENDEVICESOFT>(alcGetProcAddress(nullptr, "alcLoopbackOpenDeviceSOFT"));
    auto supported =
        reinterpret_cast<LPALCISRENDERFORMATSUPPORTEDSOFT>(alcGetProcAddress(nullptr, "alcIsRenderFormatSupportedSOFT"));
    auto render = reinterpret_cast<LPALCRENDERSAMPLESSOFT>(alcGetProcAddress(nullptr, "alcRenderSamplesSOFT"));
    if (!open || !supported || !render) {
        why = "OpenAL Soft's loopback functions are missing";
        return nullptr;
    }
    auto dev = std::make_shared<AlDevice>();
    dev->loopback = true;
    dev->render = render;
    dev->device = open(nullptr);
    if (!dev->device) {
        why = "the loopback device could not be opened";
        return nullptr;
    }
    if (!supported(dev->device, kRate, ALC_STEREO_SOFT, ALC_FLOAT_SOFT)) {
        why = "the loopback device cannot mix 44100 Hz stereo float";
        return nullptr;
    }
    // Init is not used here, because a loopback context must be told the channel layout, sample
    // type and rate it will render, as a zero-terminated list. They have to match the interleaved
    // stereo floats that RenderLoopback asks for.
    const ALCint attrs[] = {ALC_FORMAT_CHANNELS_SOFT, ALC_STEREO_SOFT, ALC_FORMAT_TYPE_SOFT, ALC_FLOAT_SOFT,
                            ALC_FREQUENCY, kRate, 0};
    dev->context = alcCreateContext(dev->device, attrs);
    if (!dev->context) {
        why = "the loopback device gave no context";
        return nullptr;
    }
    dev->MakeCurrent();
    alDistanceModel(AL_NONE);
    ALCint mono = 0;
    alcGetIntegerv(dev->device, ALC_MONO_SOURCES, 1, &mono);
    dev->maxVoices = std::clamp(static_cast<int>(mono) - 4, 4, kMaxVoices);
    return std::make_unique<AlOutput>(std::move(dev));
}

}  // namespace nw::audio_detail
