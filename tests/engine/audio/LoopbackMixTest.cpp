/*
 * Listens to the samples OpenAL Soft mixes on its loopback device and checks that they agree with
 * the playback state. Each test changes sources or the listener, runs a few frames, then measures
 * the last mixed frame with Levels() or Level(), or reads how many voices the mixer carries. The
 * fixture skips its tests where the loopback mixer is not available.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioListener.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/AudioSystem.h"
#include "engine/scene/GameObject.h"
#include "engine/time/Engine.h"

namespace nw {
namespace {

// A sine of amplitude 0.5 has an RMS of about 0.35, so the tests can take levels above 0.05 as
// sound and below 1e-6 as silence.
std::shared_ptr<AudioClip> Tone(const char* name, double seconds) {
    std::vector<float> s(static_cast<size_t>(std::llround(seconds * 44100)));
    for (size_t i = 0; i < s.size(); ++i) s[i] = 0.5f * static_cast<float>(std::sin(2 * 3.14159265358979 * 330 * i / 44100.0));
    return AudioClip::FromSamples(name, std::move(s));
}

// What OpenAL Soft really mixes, through its loopback device: the state decides, the mixer
// follows.
class LoopbackMix : public ::testing::Test {
protected:
    void SetUp() override {
        AudioSystem::SetOutputMode(AudioOutputMode::Loopback);
        engine_ = std::make_unique<Engine>();
        audio_ = Engine::System<AudioSystem>();
        // Skipping in SetUp keeps the test body from running on a mixer that is not there;
        // TearDown still runs and restores the mode.
        if (audio_->outputMode() != AudioOutputMode::Loopback) GTEST_SKIP() << "no OpenAL Soft loopback mixer";
    }
    void TearDown() override {
        engine_.reset();
        AudioSystem::SetOutputMode(AudioOutputMode::Auto);
    }
    AudioSource* Source(const char* name, std::shared_ptr<AudioClip> clip) {
        auto* s = GameObject::Create(name)->AddComponent<AudioSource>();
        s->clip = AssetRef<AudioClip>(std::move(clip));
        return s;
    }
    // RMS of the left and right channels mixed during the last frame.
    std::pair<double, double> Levels() const {
        const auto& m = audio_->lastRendered();
        double l = 0, r = 0;
        // Samples are interleaved left, right. The bound i + 1 avoids reading past an odd tail,
        // and the minimum of 1 below avoids dividing by zero, so an empty buffer gives 0 for both
        // sides.
        for (size_t i = 0; i + 1 < m.size(); i += 2) {
            l += m[i] * m[i];
            r += m[i + 1] * m[i + 1];
        }
        const double n = std::max<size_t>(1, m.size() / 2);
        return {std::sqrt(l / n), std::sqrt(r / n)};
    }
    // Takes the louder side, so a low level means that both channels are quiet.
    double Level() const {
        auto [l, r] = Levels();
        return std::max(l, r);
    }
    std::unique_ptr<Engine> engine_;
    AudioSystem* audio_ = nullptr;
};

TEST_F(LoopbackMix, MixesAFrameOfRealTimeAndFollowsPlayPauseAndEnd) {
    AudioSource* s = Source("tone", Tone("tone", 0.5));
    engine_->RunFrames(1);
    EXPECT_EQ(audio_->lastRendered().size(), 735u * 2);  // 1/60 s of stereo at 44100 Hz
    EXPECT_LT(Level(), 1e-6);
    s->Play();
    engine_->RunFrames(3);
    EXPECT_GT(Level(), 0.05);
    EXPECT_EQ(audio_->renderedVoiceCount(), 1);
    s->Pause();
    engine_->RunFrames(2);
    EXPECT_LT(Level(), 1e-6);
    s->UnPause();
    engine_->RunFrames(2);
    EXPECT_GT(Level(), 0.05);
    AudioListener::SetPause(true);
    engine_->RunFrames(2);
    EXPECT_LT(Level(), 1e-6);
    AudioListener::SetPause(false);
    s->mute = true;
    engine_->RunFrames(2);
    EXPECT_LT(Level(), 1e-6);
    s->mute = false;
    // The clip lasts 30 frames and has used 7 of them: 3 at first, 2 after the pause and 2 while
    // muted. The remaining 23 fit well within 40.
    engine_->RunFrames(40);  // past the end of the clip
    EXPECT_FALSE(s->isPlaying());
    EXPECT_LT(Level(), 1e-6);
    EXPECT_EQ(audio_->renderedVoiceCount(), 0);
}

TEST_F(LoopbackMix, SeekingMovesTheDeviceVoiceToo) {
    // Half a second of silence, then half a second of tone.
    auto tone = Tone("tone", 1.0);
    std::vector<float> samples = tone->data();
    // 22050 samples are half a second at 44100 Hz, so 0.1 s falls in silence and 0.6 s in the
    // tone. One frame after each seek has to be enough for the mixer to follow.
    std::fill(samples.begin(), samples.begin() + 22050, 0.0f);
    AudioSource* s = Source("seek", AudioClip::FromSamples("halves", samples));
    s->Play();
    engine_->RunFrames(3);
    EXPECT_LT(Level(), 1e-6);
    s->SetTime(0.6f);
    engine_->RunFrames(1);
    EXPECT_GT(Level(), 0.05);
    s->SetTime(0.1f);
    engine_->RunFrames(1);
    EXPECT_LT(Level(), 1e-6);
}

TEST_F(LoopbackMix, GainFollowsVolumeAndGlobalVolume) {
    AudioSource* s = Source("tone", Tone("tone", 5.0));
    s->loop = true;
    s->Play();
    engine_->RunFrames(5);
    // Later levels are compared with this one, so the test does not depend on the mixer's absolute
    // output level. Source and global volume multiply: 0.5 * 0.5 = 0.25.
    const double full = Level();
    s->volume = 0.5f;
    engine_->RunFrames(5);
    EXPECT_NEAR(Level() / full, 0.5, 0.05);
    AudioListener::SetVolume(0.5f);
    engine_->RunFrames(5);
    EXPECT_NEAR(Level() / full, 0.25, 0.05);
}

TEST_F(LoopbackMix, SoundOnTheListenersRightIsLouderOnTheRight) {
    GameObject::Create("Camera")->AddComponent<AudioListener>();
    AudioSource* s = Source("dog", Tone("bark", 5.0));
    s->spatialBlend = 1.0f;
    // The listener stays at the origin, unturned, so +x is its right and -x its left.
    s->transform()->SetPosition({3, 0, 0});
    s->Play();
    engine_->RunFrames(5);
    auto [l, r] = Levels();
    EXPECT_GT(r, l * 1.5);
    s->transform()->SetPosition({-3, 0, 0});
    engine_->RunFrames(5);
    auto [l2, r2] = Levels();
    EXPECT_GT(l2, r2 * 1.5);
}

TEST_F(LoopbackMix, MostImportantVoicesKeepDeviceVoicesWhenThereAreTooMany) {
    auto clip = Tone("crowd", 5.0);
    std::vector<AudioSource*> important;
    for (int i = 0; i < 100; ++i) {
        AudioSource* s = Source("z", clip);
        // Lower numbers matter more. Every tenth source gets 0, which makes 10 important ones
        // among 100, few enough to fit the limit of 64 device voices.
        s->priority = i % 10 == 0 ? 0 : 200;
        if (s->priority == 0) important.push_back(s);
        s->Play();
    }
    engine_->RunFrames(2);
    EXPECT_LE(audio_->renderedVoiceCount(), 64);
    int renderedImportant = 0, playing = 0;
    for (const VoiceState& v : audio_->Voices()) {
        playing++;
        // Voices without a device voice stay in the list with rendered unset, so the state covers
        // all 100 while the mixer carries only some.
        if (v.source->priority == 0 && v.rendered) renderedImportant++;
    }
    EXPECT_EQ(playing, 100);  // every voice still advances
    EXPECT_EQ(renderedImportant, 10);
}

}  // namespace
}  // namespace nw
