/*
 * Drives audio for one engine from frame start to frame end. BeginFrame advances the registered
 * sources, EndFrame takes a snapshot of their voices through BuildVoices, sorts it by importance
 * and passes it to the output, if one was opened. Voices gives callers the same snapshot at other
 * times. The constructor settles the output mode once, so a mode requested later affects the next
 * engine. The play log and the voice counter belong to the process rather than to the engine, and
 * the log has its own mutex.
 */
#include "engine/audio/AudioSystem.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "engine/audio/AudioListener.h"
#include "engine/audio/AudioOutput.h"
#include "engine/audio/AudioSource.h"
#include "engine/base/Log.h"
#include "engine/base/Probe.h"
#include "engine/scene/GameObject.h"

namespace nw {

NW_REGISTER_SYSTEM(AudioSystem, 500);

namespace {

// The mutex guards both the records and the counter. Clearing or taking the records leaves
// `sequence` alone, so a number saved from LastPlaySequence still marks the right point
// afterwards.
struct PlayLog {
    std::mutex mutex;
    std::vector<PlayRecord> records;
    uint64_t sequence = 0;
};
PlayLog& Log_() {
    static PlayLog log;
    return log;
}

AudioOutputMode gRequested = AudioOutputMode::Auto;
uint64_t gNextVoice = 1;

// A mode set in code wins over the environment. An empty variable counts as unset, and an unknown
// value warns once per process and then falls through to Device.
AudioOutputMode ResolveMode() {
    if (gRequested != AudioOutputMode::Auto) return gRequested;
    const char* env = std::getenv("NIGHTWARD_AUDIO");
    if (env && *env) {
        if (std::strcmp(env, "silent") == 0) return AudioOutputMode::Silent;
        if (std::strcmp(env, "loopback") == 0) return AudioOutputMode::Loopback;
        if (std::strcmp(env, "device") == 0) return AudioOutputMode::Device;
        static bool warned = false;
        if (!warned) {
            warned = true;
            Log::Warning(std::string("Audio: NIGHTWARD_AUDIO=") + env + " is not silent, device or loopback; using the device");
        }
    }
    return AudioOutputMode::Device;
}

}  // namespace

struct AudioSystem::Output {
    std::unique_ptr<audio_detail::AudioOutput> out;
};

AudioSystem::AudioSystem() : output_(std::make_unique<Output>()) {
    audio_detail::ResetAudioGlobals();
    ClearPlayed();
    Probe::SetQuery("audioPaused", [] { return nlohmann::json(AudioListener::pause()); });
    mode_ = ResolveMode();
    std::string why;
    if (mode_ == AudioOutputMode::Device) {
        output_->out = audio_detail::OpenDeviceOutput(why);
        if (!output_->out) {
            // Static, so engines created later in the same process do not repeat the message. The
            // loopback branch below warns on every failure.
            static bool said = false;
            if (!said) {
                said = true;
                Log::Info("Audio: " + why + "; running silent (playback state is kept as usual)");
            }
            mode_ = AudioOutputMode::Silent;
        }
    } else if (mode_ == AudioOutputMode::Loopback) {
        output_->out = audio_detail::OpenLoopbackOutput(why);
        if (!output_->out) {
            Log::Warning("Audio: " + why + "; running silent");
            mode_ = AudioOutputMode::Silent;
        }
    }
}

// Defaulted here rather than in the header because unique_ptr needs the complete Output type to
// delete it.
AudioSystem::~AudioSystem() = default;

void AudioSystem::SetOutputMode(AudioOutputMode mode) { gRequested = mode; }
AudioOutputMode AudioSystem::requestedOutputMode() { return gRequested; }

AudioSystem* AudioSystem::Current() { return Engine::System<AudioSystem>(); }

uint64_t AudioSystem::NextVoiceId() { return gNextVoice++; }

int AudioSystem::renderedVoiceCount() const { return output_->out ? output_->out->renderedCount() : 0; }

// ---- sources

void AudioSystem::Register(AudioSource* source) {
    // A source listed twice would be advanced twice per frame and would run at double speed, so a
    // repeated registration is ignored.
    for (const auto& r : sources_)
        if (r.get() == source) return;
    sources_.emplace_back(source);
}

void AudioSystem::Unregister(AudioSource* source) {
    std::erase_if(sources_, [source](const Ref<AudioSource>& r) { return !r || r.get() == source; });
}

// ---- frame

void AudioSystem::BeginFrame() {
    std::erase_if(sources_, [](const Ref<AudioSource>& r) { return !r; });
    // Returning before Advance keeps every voice at its current time while the application is
    // paused; dead references have already been dropped.
    if (appPaused_) return;
    const double dt = engine().clock().unscaledDeltaTime();
    const bool listenerPaused = AudioListener::pause();
    // A source may be stopped or destroyed by nothing here, but copy the list anyway: a play
    // recorded while advancing must not touch the vector being walked.
    const std::vector<Ref<AudioSource>> sources = sources_;
    for (const auto& r : sources)
        if (AudioSource* s = r.get()) s->Advance(dt, listenerPaused);
}

// Voices of disabled sources and voices still waiting for their delay are left out; held voices
// stay in, flagged. EndFrame passes false for `withRendered` because it builds the list before the
// output has synced this frame.
std::vector<VoiceState> AudioSystem::BuildVoices(bool withRendered) const {
    std::vector<VoiceState> out;
    const bool listenerPaused = AudioListener::pause();
    Vector3 listenerPos;
    Quaternion listenerInv = Quaternion::identity();
    if (AudioListener* l = AudioListener::Active()) {
        listenerPos = l->transform()->position();
        listenerInv = Quaternion::Inverse(l->transform()->rotation());
    }
    for (const auto& r : sources_) {
        AudioSource* s = r.get();
        if (!s || !s->isActiveAndEnabled()) continue;
        // The world offset is turned into the listener's axes. With an unrotated listener at z 5
        // and a source at z 15, `rel` is 10 ahead; a blend of 0.5 places the voice at 5, while the
        // gain is still worked out from the full distance of 10.
        const Vector3 rel = listenerInv * (s->transform()->position() - listenerPos);
        const float distance = rel.magnitude();
        const float blend = Mathf::Clamp01(s->spatialBlend);
        const bool held = appPaused_ || s->IsHeld(listenerPaused) || s->pitch <= 0;
        auto add = [&](const AudioSource::Voice& v, bool looping) {
            if (v.delay > 0) return;  // not started yet
            VoiceState st;
            st.id = v.id;
            st.clip = v.clip->name();
            st.source = Ref<AudioSource>(s);
            st.oneShot = v.oneShot;
            st.time = v.time;
            st.held = held;
            st.gain = s->EffectiveGain(distance, v.volumeScale);
            st.pitch = std::clamp(s->pitch, 0.0f, 3.0f);
            st.looping = looping;
            st.position = rel * blend;  // a 2D sound sits on the listener
            st.rendered = withRendered && output_->out && output_->out->IsRendered(v.id);
            out.push_back(std::move(st));
        };
        // The main voice is listed only while its clip is still the one set on the source.
        // One-shots are reported as not looping whatever the source's `loop` says.
        if (s->mainVoice() && s->mainVoice()->clip == s->clip.shared()) add(*s->mainVoice(), s->loop);
        for (const auto& v : s->oneShots()) add(v, false);
    }
    return out;
}

std::vector<VoiceState> AudioSystem::Voices() const { return BuildVoices(true); }

void AudioSystem::EndFrame() {
    std::erase_if(sources_, [](const Ref<AudioSource>& r) { return !r; });
    if (!output_->out) return;
    std::vector<VoiceState> states = BuildVoices(false);
    std::vector<audio_detail::RenderVoice> voices;
    voices.reserve(states.size());
    // VoiceState lacks the clip data and the seek serial, so the live voice is looked up again by
    // id. The source needs no null check here: BuildVoices took it from a live reference moments
    // earlier in this same call.
    for (const VoiceState& st : states) {
        AudioSource* s = st.source.get();
        const AudioSource::Voice* v = nullptr;
        if (s->mainVoice() && s->mainVoice()->id == st.id) v = &*s->mainVoice();
        for (const auto& o : s->oneShots())
            if (o.id == st.id) v = &o;
        if (!v) continue;
        audio_detail::RenderVoice rv;
        rv.id = st.id;
        rv.clip = v->clip;
        rv.time = st.time;
        rv.seekSerial = v->seekSerial;
        rv.held = st.held;
        rv.looping = st.looping;
        rv.gain = st.gain;
        rv.pitch = st.pitch;
        rv.position = st.position;
        rv.priority = std::clamp(s->priority, 0, 256);
        voices.push_back(std::move(rv));
    }
    // The most important voices keep device voices when there are more voices than the device has.
    std::stable_sort(voices.begin(), voices.end(), [](const auto& a, const auto& b) {
        // Lower numbers are more important. Ids increase with each voice, so among equals the
        // older voice comes first and the order stays stable between frames.
        if (a.priority != b.priority) return a.priority < b.priority;
        return a.id < b.id;
    });
    output_->out->Sync(voices, engine().clock().unscaledDeltaTime());
    if (const std::vector<float>* mix = output_->out->lastMix()) {
        lastRendered_ = *mix;
        // Samples are interleaved stereo, two per frame: a mix of 1470 samples adds 735 frames.
        renderedFrames_ += mix->size() / 2;
    }
}

void AudioSystem::OnApplicationPause(bool paused) { appPaused_ = paused; }

// ---- play log

void AudioSystem::RecordPlay(const AudioSource& source, const AudioClip& clip, const char* kind) {
    PlayRecord r;
    r.clip = clip.name();
    if (GameObject* go = source.gameObject()) {
        r.object = go->name();
        r.gameObject = Ref<GameObject>(go);
    }
    r.kind = kind;
    // A play can be recorded with no engine running; frame and time then stay 0.
    if (Engine* e = Engine::CurrentOrNull()) {
        r.frame = e->clock().frameCount();
        r.realtime = e->clock().realtimeSinceStartup();
    }
    {
        // Numbering and appending share one lock, so the records stay sorted by sequence even when
        // threads record at once.
        std::lock_guard lock(Log_().mutex);
        r.sequence = ++Log_().sequence;
        Log_().records.push_back(r);
    }
    Probe::Record("sound", r.clip);
}

std::vector<PlayRecord> AudioSystem::Played() {
    std::lock_guard lock(Log_().mutex);
    return Log_().records;
}

// Strictly greater: passing 7 returns records from 8 on, so the value of LastPlaySequence taken
// before an action selects just what was played after it.
std::vector<PlayRecord> AudioSystem::PlayedSince(uint64_t sequence) {
    std::lock_guard lock(Log_().mutex);
    std::vector<PlayRecord> out;
    for (const auto& r : Log_().records)
        if (r.sequence > sequence) out.push_back(r);
    return out;
}

std::vector<PlayRecord> AudioSystem::TakePlayed() {
    std::lock_guard lock(Log_().mutex);
    std::vector<PlayRecord> out;
    // The swap empties the log under the same lock, so a play recorded meanwhile is neither lost
    // nor returned twice.
    out.swap(Log_().records);
    return out;
}

void AudioSystem::ClearPlayed() {
    std::lock_guard lock(Log_().mutex);
    Log_().records.clear();
}

uint64_t AudioSystem::LastPlaySequence() {
    std::lock_guard lock(Log_().mutex);
    return Log_().sequence;
}

}  // namespace nw
