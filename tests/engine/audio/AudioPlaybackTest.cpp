/*
 * Checks the rules of audio playback by state alone: start a source, step the engine by whole
 * frames of 1/60 s, then read back the source, the list of voices and the play log. The Playback
 * fixture picks an output mode, builds an engine on it and runs the same tests for each mode.
 * ScriptedTrace works outside the fixture and turns one long session into text, so that whole runs
 * can be compared between modes. Output mode, listener pause, time scale and play log are reached
 * through static calls, so tests set the mode before an engine exists and restore or drain what
 * they touch.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioListener.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/AudioSystem.h"
#include "engine/base/Log.h"
#include "engine/base/Probe.h"
#include "engine/scene/GameObject.h"
#include "engine/time/Engine.h"
#include "engine/time/Time.h"

namespace nw {
namespace {

constexpr double kPi = 3.14159265358979323846;

// The length is rounded, not truncated, so a product that lands just below a whole number does not
// lose a sample: 0.1 s gives 4410 samples. FromSamples is told no rate, so the timing checks rely
// on clips being taken as 44100 Hz.
std::shared_ptr<AudioClip> Tone(const std::string& name, double seconds, double hz = 440) {
    std::vector<float> s(static_cast<size_t>(std::llround(seconds * 44100)));
    for (size_t i = 0; i < s.size(); ++i) s[i] = 0.5f * static_cast<float>(std::sin(2 * kPi * hz * i / 44100.0));
    return AudioClip::FromSamples(name, std::move(s));
}

// The result becomes part of a test name, so each mode in the suite needs its own plain
// alphanumeric word.
const char* ModeName(AudioOutputMode m) {
    switch (m) {
        case AudioOutputMode::Silent: return "Silent";
        case AudioOutputMode::Device: return "Device";
        case AudioOutputMode::Loopback: return "Loopback";
        default: return "Auto";
    }
}

// Every playback rule runs once per output: forced silent, the default device (silent on a
// machine without a sound card) and OpenAL Soft's loopback mixer. The state must not differ.
class Playback : public ::testing::TestWithParam<AudioOutputMode> {
protected:
    // The mode has to be set before the engine is built, since the audio system is expected to be
    // running in that mode as soon as it can be looked up.
    void SetUp() override {
        AudioSystem::SetOutputMode(GetParam());
        engine_ = std::make_unique<Engine>();
        audio_ = Engine::System<AudioSystem>();
        ASSERT_NE(audio_, nullptr);
    }
    // The engine goes first, so the mode changes back to Auto with no engine alive. The setting is
    // static and would otherwise carry over into the next test.
    void TearDown() override {
        engine_.reset();
        AudioSystem::SetOutputMode(AudioOutputMode::Auto);
    }
    // The clip is assigned after the component has been added, and the tests start playback
    // themselves. Leaving the clip out gives a source that can only play one-shots.
    AudioSource* Source(const std::string& name, std::shared_ptr<AudioClip> clip = nullptr) {
        auto* go = GameObject::Create(name);
        auto* s = go->AddComponent<AudioSource>();
        s->clip = AssetRef<AudioClip>(std::move(clip));
        return s;
    }
    void Frames(int n) { engine_->RunFrames(n); }

    std::unique_ptr<Engine> engine_;
    // Borrowed from the engine, so it must not be used once engine_ has been reset.
    AudioSystem* audio_ = nullptr;
};

// Only Device may come back as something else. The other modes must match the request exactly.
TEST_P(Playback, OutputModeIsWhatWasAskedOrSilentWithoutADevice) {
    if (GetParam() == AudioOutputMode::Device)
        EXPECT_TRUE(audio_->outputMode() == AudioOutputMode::Device || audio_->outputMode() == AudioOutputMode::Silent);
    else
        EXPECT_EQ(audio_->outputMode(), GetParam());
}

// The length in frames is clipSeconds / pitch * 60, and the clip ends on the first frame that
// reaches it. 0.1 s at pitch 0.5 lasts 12 frames, so 11 is the last one playing; 0.25 s at pitch 2
// lasts 7.5, so it still plays after 7 and has ended after 8.
struct EndCase {
    double clipSeconds;
    float pitch;
    int lastPlayingFrame;  // frames of 1/60 s after which it still plays; one more ends it
};

TEST_P(Playback, NonLoopingClipEndsExactlyAtItsLength) {
    for (const EndCase& c : {EndCase{1.0, 1.0f, 59}, EndCase{1.0, 2.0f, 29}, EndCase{0.5, 1.0f, 29},
                             EndCase{0.25, 2.0f, 7}, EndCase{0.1, 0.5f, 11}}) {
        SCOPED_TRACE(testing::Message() << c.clipSeconds << " s at pitch " << c.pitch);
        AudioSource* s = Source("end", Tone("end", c.clipSeconds));
        s->pitch = c.pitch;
        s->Play();
        EXPECT_TRUE(s->isPlaying());
        Frames(c.lastPlayingFrame);
        EXPECT_TRUE(s->isPlaying());
        // time() counts seconds of the clip, not of the clock, so pitch scales it: 7 frames at
        // pitch 2 give 7 / 60 * 2 = 0.2333 of a 0.25 s clip.
        EXPECT_NEAR(s->time(), c.lastPlayingFrame / 60.0 * c.pitch, 1e-4);
        Frames(1);
        EXPECT_FALSE(s->isPlaying());
        // Reaching the end also rewinds, so the position reads 0 and not the clip length.
        EXPECT_EQ(s->time(), 0.0f);
        // The extra frame lets the destroy take effect before the next case creates its own
        // source.
        Destroy(s->gameObject());
        Frames(1);
    }
}

TEST_P(Playback, LoopingClipNeverEndsAndWraps) {
    AudioSource* s = Source("loop", Tone("loop", 0.5));
    s->loop = true;
    s->Play();
    Frames(600);  // 10 s, twenty times round
    EXPECT_TRUE(s->isPlaying());
    // The position must wrap to zero or just past it; a value just short of the lap end, near 0.5,
    // would fail here.
    EXPECT_NEAR(s->time(), 0.0, 1e-3);
    Frames(15);
    EXPECT_NEAR(s->time(), 0.25, 1e-3);
    // At 0.25 s of a 0.5 s lap there are 15 frames left, so the clip still plays after 14 and ends
    // on the next one.
    s->loop = false;  // ends at the end of the current lap
    Frames(14);
    EXPECT_TRUE(s->isPlaying());
    Frames(1);
    EXPECT_FALSE(s->isPlaying());
}

TEST_P(Playback, TimeScaleZeroDoesNotStopAudio) {
    AudioSource* s = Source("ts", Tone("ts", 1.0));
    s->Play();
    // Audio runs on unscaled time: 30 frames still move the clip by 0.5 s and 60 frames end it.
    Time::SetTimeScale(0.0f);
    Frames(30);
    EXPECT_NEAR(s->time(), 0.5, 1e-4);
    Frames(30);
    EXPECT_FALSE(s->isPlaying());
    // The scale is set through a static call, so the test puts it back itself.
    Time::SetTimeScale(1.0f);
}

TEST_P(Playback, OneShotsOverlapEachOnItsOwnVoice) {
    // A shot of 0.5 s lasts 30 frames. The first one starts at frame 0 and the second at frame 10,
    // so they end at frames 30 and 40.
    auto shot = Tone("shot", 0.5);
    AudioSource* s = Source("gun");
    s->PlayOneShot(shot, 1.0f);
    Frames(10);
    s->PlayOneShot(shot, 0.5f);
    EXPECT_EQ(s->oneShotCount(), 2);
    // This source has no clip of its own; a running one-shot is enough to make it count as
    // playing.
    EXPECT_TRUE(s->isPlaying());
    auto voices = audio_->Voices();
    ASSERT_EQ(voices.size(), 2u);
    // Voices are listed in the order they started, so index 0 is the older shot.
    EXPECT_NEAR(voices[0].time, 10 / 60.0, 1e-4);
    EXPECT_NEAR(voices[1].time, 0.0, 1e-9);
    EXPECT_NEAR(voices[1].gain, voices[0].gain * 0.5f, 1e-6);
    Frames(20);  // first one ends at 30 frames
    EXPECT_EQ(s->oneShotCount(), 1);
    Frames(10);
    EXPECT_EQ(s->oneShotCount(), 0);
    EXPECT_FALSE(s->isPlaying());
}

TEST_P(Playback, OneShotLeavesTheOwnClipAlone) {
    AudioSource* s = Source("car", Tone("idle", 2.0));
    s->loop = true;
    s->Play();
    Frames(12);
    s->PlayOneShot(Tone("horn", 0.2), 1.0f);
    // voiceCount() adds the source's own clip to its one-shots, while playingClip() and time()
    // speak for the own clip only. The horn lasts 12 frames, after which one voice is left.
    EXPECT_EQ(s->voiceCount(), 2);
    EXPECT_EQ(s->playingClip()->name(), "idle");
    EXPECT_NEAR(s->time(), 0.2, 1e-4);
    Frames(12);
    EXPECT_EQ(s->voiceCount(), 1);
    EXPECT_NEAR(s->time(), 0.4, 1e-4);
}

TEST_P(Playback, DelayedPlayStartsAfterTheDelay) {
    AudioSource* s = Source("zombie", Tone("groan", 1.0));
    // The play log outlives single plays, so the test remembers the last sequence number and asks
    // only for entries after it.
    const uint64_t mark = AudioSystem::LastPlaySequence();
    // A scheduled play already counts as playing, but it has no voice and no log entry until the
    // delay of 30 frames is over.
    s->PlayDelayed(0.5f);
    EXPECT_TRUE(s->isPlaying());  // scheduled
    EXPECT_TRUE(AudioSystem::PlayedSince(mark).empty());
    Frames(29);
    EXPECT_EQ(s->time(), 0.0f);
    EXPECT_TRUE(audio_->Voices().empty());
    Frames(1);
    auto played = AudioSystem::PlayedSince(mark);
    ASSERT_EQ(played.size(), 1u);
    EXPECT_EQ(played[0].clip, "groan");
    EXPECT_EQ(played[0].kind, "PlayDelayed");
    // The frame that ends the delay uses up no clip time, so 30 more frames read exactly 0.5 s.
    Frames(30);
    EXPECT_NEAR(s->time(), 0.5, 1e-4);
    Frames(30);
    EXPECT_FALSE(s->isPlaying());  // 0.5 s delay + 1 s clip
}

TEST_P(Playback, PauseAndUnPauseKeepThePosition) {
    AudioSource* s = Source("music", Tone("track", 3.0));
    s->Play();
    Frames(30);
    s->Pause();
    // A source's own pause makes isPlaying() false but keeps the position, whereas Stop() below
    // also rewinds to 0.
    EXPECT_FALSE(s->isPlaying());
    EXPECT_TRUE(s->isPaused());
    Frames(120);
    EXPECT_NEAR(s->time(), 0.5, 1e-4);
    s->UnPause();
    EXPECT_TRUE(s->isPlaying());
    Frames(30);
    EXPECT_NEAR(s->time(), 1.0, 1e-4);
    s->Stop();
    EXPECT_FALSE(s->isPlaying());
    EXPECT_EQ(s->time(), 0.0f);
}

TEST_P(Playback, GlobalPauseHoldsEverySourceButTheOnesIgnoringIt) {
    AudioSource* music = Source("music", Tone("track", 5.0));
    AudioSource* fx = Source("fx");
    AudioSource* ui = Source("ui", Tone("menu", 5.0));
    // This source keeps running through the global pause: 30 + 60 frames put it at 1.5 s while the
    // others stay at 0.5 s.
    ui->ignoreListenerPause = true;
    music->Play();
    ui->Play();
    fx->PlayOneShot(Tone("steps", 2.0), 1.0f);
    Frames(30);
    AudioListener::SetPause(true);
    EXPECT_TRUE(AudioListener::pause());
    EXPECT_EQ(Probe::Query("audioPaused"), nlohmann::json(true));
    Frames(60);
    EXPECT_TRUE(music->isPlaying());  // held, not stopped
    EXPECT_NEAR(music->time(), 0.5, 1e-4);
    ASSERT_EQ(fx->oneShotCount(), 1);
    EXPECT_NEAR(fx->oneShots()[0].time, 0.5, 1e-4);
    EXPECT_NEAR(ui->time(), 1.5, 1e-4);
    // The held flag must be set on each voice except the menu one, one-shots included.
    for (const VoiceState& v : audio_->Voices()) EXPECT_EQ(v.held, v.clip != "menu") << v.clip;
    // A play while paused starts held at 0.
    AudioSource* late = Source("late", Tone("late", 1.0));
    late->Play();
    Frames(10);
    EXPECT_EQ(late->time(), 0.0f);
    AudioListener::SetPause(false);
    Frames(30);
    // Held voices resume where they were: 0.5 s before the pause plus 30 frames gives 1.0 s, while
    // the late source counts from 0.
    EXPECT_NEAR(music->time(), 1.0, 1e-4);
    EXPECT_NEAR(fx->oneShots()[0].time, 1.0, 1e-4);
    EXPECT_NEAR(late->time(), 0.5, 1e-4);
}

TEST_P(Playback, ApplicationPauseHoldsEverything) {
    AudioSource* ui = Source("ui", Tone("menu", 5.0));
    // The flag covers the listener pause only. An application pause holds this source too, so 60
    // paused frames add nothing between 0.1 s and 0.2 s.
    ui->ignoreListenerPause = true;
    ui->Play();
    Frames(6);
    engine_->SetApplicationPaused(true);
    Frames(60);
    EXPECT_NEAR(ui->time(), 0.1, 1e-4);
    engine_->SetApplicationPaused(false);
    Frames(6);
    EXPECT_NEAR(ui->time(), 0.2, 1e-4);
}

TEST_P(Playback, SettingTimeSeeksOrSetsTheNextStart) {
    AudioSource* s = Source("seek", Tone("seek", 2.0));
    // With nothing playing, the time is kept as the start of the next Play(). It is used once, so
    // the second Play() below begins at 0.
    s->SetTime(1.5f);
    EXPECT_FLOAT_EQ(s->time(), 1.5f);
    s->Play();
    Frames(30);
    EXPECT_FALSE(s->isPlaying());  // started at 1.5 of 2.0
    s->Play();                      // from the start again
    Frames(6);
    EXPECT_NEAR(s->time(), 0.1, 1e-4);
    s->SetTime(1.0f);
    Frames(6);
    EXPECT_NEAR(s->time(), 1.1, 1e-4);
    // A time past the end is clamped to the clip length. The voice is not ended by the seek itself
    // but by the next frame.
    s->SetTime(99.0f);
    EXPECT_FLOAT_EQ(s->time(), 2.0f);
    Frames(1);
    EXPECT_FALSE(s->isPlaying());
}

TEST_P(Playback, SwappingTheClipStopsTheOldOne) {
    AudioSource* s = Source("car", Tone("idle", 2.0));
    s->Play();
    Frames(10);
    // No frame runs between the assignment and the check, so the old clip has to count as stopped
    // at once.
    s->clip = AssetRef<AudioClip>(Tone("running", 2.0));
    EXPECT_FALSE(s->isPlaying());
    s->Play();
    EXPECT_EQ(s->playingClip()->name(), "running");
    EXPECT_EQ(s->time(), 0.0f);
}

TEST_P(Playback, PlayOnAwakePlaysOnEveryEnableAndDisableStops) {
    auto* go = GameObject::Create("warning");
    // The object is switched off before the source is added, so the clip and loop flag are in
    // place when it is first enabled. Nothing sets playOnAwake, so the test also relies on it
    // being on by default.
    go->SetActive(false);
    auto* s = go->AddComponent<AudioSource>();
    s->clip = AssetRef<AudioClip>(Tone("beat", 1.0));
    s->loop = true;
    EXPECT_FALSE(s->isPlaying());
    go->SetActive(true);
    EXPECT_TRUE(s->isPlaying());
    Frames(10);
    go->SetActive(false);
    EXPECT_FALSE(s->isPlaying());
    go->SetActive(true);
    EXPECT_TRUE(s->isPlaying());
    // Enabling again starts a new play from 0 and does not resume at frame 10.
    EXPECT_EQ(s->time(), 0.0f);
}

TEST_P(Playback, DisabledSourceRefusesToPlayWithAWarning) {
    RecordingSink log;
    // The log gets the address of a local object, so the sink must be removed before this function
    // returns.
    Log::AddSink(&log);
    AudioSource* s = Source("off", Tone("x", 1.0));
    s->SetEnabled(false);
    s->Play();
    s->PlayOneShot(Tone("y", 1.0), 1.0f);
    Log::RemoveSink(&log);
    EXPECT_FALSE(s->isPlaying());
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "disabled audio source"));
}

TEST_P(Playback, DestroyedSourceGoesQuietly) {
    AudioSource* s = Source("dying", Tone("x", 1.0));
    // Looping keeps the voice from ending by itself, so an empty list has to come from the
    // destroy.
    s->loop = true;
    s->Play();
    Frames(2);
    Destroy(s->gameObject());
    Frames(2);
    EXPECT_TRUE(audio_->Voices().empty());
    EXPECT_EQ(audio_->renderedVoiceCount(), 0);
}

TEST_P(Playback, PlayLogNamesClipObjectAndKind) {
    // Both the play log and the probe channel can hold entries from earlier plays, which would
    // upset the counts below.
    AudioSystem::ClearPlayed();
    Probe::Take("sound");
    AudioSource* s = Source("Player", Tone("footstep_1", 0.2));
    s->Play();
    s->PlayOneShot(Tone("landing", 0.2), 1.2f);
    auto played = AudioSystem::Played();
    ASSERT_EQ(played.size(), 2u);
    EXPECT_EQ(played[0].clip, "footstep_1");
    EXPECT_EQ(played[0].object, "Player");
    EXPECT_EQ(played[0].kind, "Play");
    EXPECT_EQ(played[1].clip, "landing");
    EXPECT_EQ(played[1].kind, "PlayOneShot");
    EXPECT_EQ(played[1].gameObject.get(), s->gameObject());
    EXPECT_LT(played[0].sequence, played[1].sequence);
    // TakePlayed() returns the entries and empties the log, while Played() only reads it.
    EXPECT_EQ(AudioSystem::TakePlayed().size(), 2u);
    EXPECT_TRUE(AudioSystem::Played().empty());
    auto probe = Probe::Take("sound");
    ASSERT_EQ(probe.size(), 2u);
    EXPECT_EQ(probe[1], "landing");
}

TEST_P(Playback, SpatialGainFollowsListenerAndRolloff) {
    auto* ears = GameObject::Create("Camera");
    ears->AddComponent<AudioListener>();
    ears->transform()->SetPosition({10, 0, 0});
    AudioSource* s = Source("zone", Tone("hum", 5.0));
    s->spatialBlend = 1.0f;
    // The expected gain is volume * minDistance / distance, with the distance clamped between
    // minDistance and maxDistance. With the listener at x = 10, x = 11 is closer than 2 and keeps
    // the full 0.8, x = 14 gives 0.8 * 2 / 4 = 0.4, and x = 60 is 50 away but counts as 20, giving
    // 0.08.
    s->minDistance = 2.0f;
    s->maxDistance = 20.0f;
    s->volume = 0.8f;
    s->loop = true;
    s->Play();
    struct Case {
        float x;
        float gain;
    };
    for (const Case& c : {Case{10, 0.8f}, Case{11, 0.8f}, Case{14, 0.8f * 2 / 4}, Case{18, 0.8f * 2 / 8},
                          Case{60, 0.8f * 2 / 20}}) {
        s->transform()->SetPosition({c.x, 0, 0});
        Frames(1);
        auto v = audio_->Voices();
        ASSERT_EQ(v.size(), 1u);
        EXPECT_NEAR(v[0].gain, c.gain, 1e-5) << c.x;
        // Voice positions are relative to the listener, not in world space.
        EXPECT_NEAR(v[0].position.x, c.x - 10, 1e-4);
    }
    s->spatialBlend = 0.0f;  // 2D: no distance, sits on the listener
    Frames(1);
    EXPECT_NEAR(audio_->Voices()[0].gain, 0.8f, 1e-6);
    EXPECT_NEAR(audio_->Voices()[0].position.magnitude(), 0.0f, 1e-6);
    AudioListener::SetVolume(0.5f);
    s->mute = false;
    Frames(1);
    EXPECT_NEAR(audio_->Voices()[0].gain, 0.4f, 1e-6);
    // Mute takes the gain to 0 but leaves the voice running, so the source still counts as
    // playing.
    s->mute = true;
    Frames(1);
    EXPECT_EQ(audio_->Voices()[0].gain, 0.0f);
    EXPECT_TRUE(s->isPlaying());
}

TEST_P(Playback, ListenerTurningMovesTheSoundToItsSide) {
    auto* ears = GameObject::Create("Camera");
    ears->AddComponent<AudioListener>();
    AudioSource* s = Source("dog", Tone("bark", 5.0));
    s->spatialBlend = 1.0f;
    s->transform()->SetPosition({0, 0, 5});  // ahead
    s->Play();
    Frames(1);
    EXPECT_NEAR(audio_->Voices()[0].position.z, 5.0f, 1e-4);
    // Voice positions follow the listener's own axes, so turning it changes them although neither
    // object has moved.
    ears->transform()->SetEulerAngles({0, 90, 0});  // turned to face +x: the dog is now on the left
    Frames(1);
    EXPECT_NEAR(audio_->Voices()[0].position.x, -5.0f, 1e-4);
    EXPECT_NEAR(audio_->Voices()[0].position.z, 0.0f, 1e-4);
}

// The same scripted session in every output mode gives the same frame-by-frame state.
std::vector<std::string> ScriptedTrace(AudioOutputMode mode) {
    AudioSystem::SetOutputMode(mode);
    std::vector<std::string> trace;
    {
        // The inner scope destroys the engine before the mode goes back to Auto below.
        Engine engine;
        auto* go = GameObject::Create("src");
        auto* s = go->AddComponent<AudioSource>();
        s->clip = AssetRef<AudioClip>(Tone("a", 1.3));
        auto shot = Tone("b", 0.4);
        for (int f = 0; f < 200; ++f) {
            // Each action runs before its frame is stepped, so line f of the trace shows the state
            // after both.
            switch (f) {
                case 1: s->Play(); break;
                case 10: s->PlayOneShot(shot, 0.7f); break;
                case 15: s->PlayOneShot(shot, 1.0f); break;
                case 20: s->Pause(); break;
                case 30: s->UnPause(); break;
                case 40: AudioListener::SetPause(true); break;
                case 50: AudioListener::SetPause(false); break;
                case 60: Time::SetTimeScale(0.0f); break;
                case 70: Time::SetTimeScale(1.0f); s->pitch = 1.7f; break;
                case 80: s->SetTime(0.2f); break;
                // From 0.2 s at frame 80, the remaining 1.1 s at pitch 1.7 take 38.8 frames, so
                // without the loop the clip would be over before the delayed play at frame 140.
                case 90: s->loop = true; break;
                case 140: s->PlayDelayed(0.3f); break;
                case 170: s->Stop(); break;
                default: break;
            }
            engine.Frame();
            char line[160];
            // A line holds the frame, playing flag, position, voices of this source and voices in
            // the whole system. As text, a mismatch shows the frame where two modes part.
            std::snprintf(line, sizeof line, "%d %d %.6f %d %d", f, s->isPlaying() ? 1 : 0, s->time(), s->voiceCount(),
                          static_cast<int>(AudioSystem::Current()->Voices().size()));
            trace.push_back(line);
        }
    }
    AudioSystem::SetOutputMode(AudioOutputMode::Auto);
    return trace;
}

TEST(PlaybackModes, SameStateWithAndWithoutADevice) {
    // The silent run is the reference. The two fixed lines at the end guard against all modes
    // agreeing on a wrong state.
    const auto silent = ScriptedTrace(AudioOutputMode::Silent);
    EXPECT_EQ(silent, ScriptedTrace(AudioOutputMode::Device));
    EXPECT_EQ(silent, ScriptedTrace(AudioOutputMode::Loopback));
    EXPECT_EQ(silent[25].substr(0, 5), "25 0 ");  // paused by the source
    EXPECT_EQ(silent[45].substr(0, 5), "45 1 ");  // held by the global pause, still playing
}

// Auto is left out because its outcome depends on the environment, and the tests need to know
// which mode they asked for.
INSTANTIATE_TEST_SUITE_P(Outputs, Playback,
                         ::testing::Values(AudioOutputMode::Silent, AudioOutputMode::Device, AudioOutputMode::Loopback),
                         [](const auto& info) { return std::string(ModeName(info.param)); });

}  // namespace
}  // namespace nw
