/*
 * Exercises audio the way authored content reaches it: scene JSON is loaded into a live engine,
 * and the resulting sources are checked through their fields, their voices and methods invoked by
 * name. Further tests cover which listener is active, what a new engine resets and how the output
 * mode is chosen. The fixture runs everything on the silent output, while the last test stands
 * outside it because it builds an engine for each choice.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "engine/audio/AudioListener.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/AudioSystem.h"
#include "engine/base/Log.h"
#include "engine/reflect/Reflect.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/SceneManager.h"
#include "engine/time/Engine.h"

namespace nw {
namespace {

// Authored sources come from scene files: the names content files use, the recipe assets and
// the bindable methods.
class AudioScene : public ::testing::Test {
protected:
    // Silent output is enough here, as these tests look at state and never at mixed samples.
    void SetUp() override {
        AudioSystem::SetOutputMode(AudioOutputMode::Silent);
        engine_ = std::make_unique<Engine>();
    }
    void TearDown() override {
        engine_.reset();
        AudioSystem::SetOutputMode(AudioOutputMode::Auto);
    }
    std::unique_ptr<Engine> engine_;
};

TEST_F(AudioScene, SourceAndListenerLoadFromASceneFile) {
    // Enum fields are written by name and clips as an asset path, and the checks below confirm
    // that both arrive as typed values.
    const Json scene = Json::parse(R"({
        "name": "AudioRoom",
        "objects": [
            {"id": "cam", "name": "Camera", "position": [0, 1.6, 0],
             "components": [{"type": "AudioListener"}]},
            {"id": "radio", "name": "Radio", "position": [4, 1, 0],
             "components": [{"type": "AudioSource", "fields": {
                 "clip": {"asset": "content/sounds/engine_idle.sound.json"},
                 "volume": 0.6, "pitch": 1.1, "loop": true, "playOnAwake": true, "spatialBlend": 1,
                 "minDistance": 2, "maxDistance": 30, "rolloffMode": "Linear", "priority": 10,
                 "ignoreListenerPause": true}}]},
            {"id": "fx", "name": "Effects",
             "components": [{"type": "AudioSource", "fields": {"playOnAwake": false}}]}
        ]})");
    // Objects are live when this returns: the radio already plays on awake before any frame has
    // run.
    ASSERT_TRUE(engine_->scenes().LoadSceneJsonNow(scene, "AudioRoom.scene.json")) << engine_->scenes().lastError();
    auto* radio = GameObject::Find("Radio")->GetComponent<AudioSource>();
    ASSERT_NE(radio, nullptr);
    EXPECT_EQ(radio->clip->name(), "engine_idle");
    EXPECT_FLOAT_EQ(radio->volume, 0.6f);
    EXPECT_EQ(radio->rolloffMode, AudioRolloffMode::Linear);
    EXPECT_EQ(radio->priority, 10);
    EXPECT_TRUE(radio->ignoreListenerPause);
    EXPECT_TRUE(radio->isPlaying());  // play on awake
    EXPECT_EQ(AudioListener::Active(), GameObject::Find("Camera")->GetComponent<AudioListener>());
    engine_->RunFrames(60);
    EXPECT_NEAR(radio->time(), 1.1f, 1e-3f);  // looped 2 s clip, one second at pitch 1.1

    // Linear rolloff: 4 units away from the listener, between 2 and 30.
    auto voices = Engine::System<AudioSystem>()->Voices();
    // Only the radio has a voice, because the Effects source has no clip and does not play on
    // awake.
    ASSERT_EQ(voices.size(), 1u);
    // The listener is at height 1.6 and the radio at height 1, 4 units to the side, so the
    // distance is sqrt(16 + 0.36) = 4.045. Linear rolloff leaves 1 - 2.045 / 28 = 0.927 of the
    // volume 0.6, about 0.556.
    EXPECT_NEAR(voices[0].gain, 0.6f * (1.0f - (std::sqrt(16.0f + 0.36f) - 2.0f) / 28.0f), 1e-4f);

    // An authored binding can fire a one-shot with a recipe as its argument.
    auto* fx = GameObject::Find("Effects")->GetComponent<AudioSource>();
    const MethodInfo* m = TypeRegistry::Get().Find("AudioSource")->FindMethod("PlayOneShot");
    ASSERT_NE(m, nullptr);
    // The argument has the same asset form as the clip field in the scene, so invoking by name has
    // to resolve the path to a clip before the method runs.
    m->invoke(fx, Json{{"asset", "content/sounds/ui_click.sound.json"}}, nullptr);
    EXPECT_EQ(fx->oneShotCount(), 1);
    EXPECT_EQ(AudioSystem::Played().back().clip, "ui_click");
    TypeRegistry::Get().Find("AudioSource")->FindMethod("Stop")->invoke(radio, nullptr, nullptr);
    EXPECT_FALSE(radio->isPlaying());
}

TEST_F(AudioScene, UnknownRecipeFailsTheLoadNamingFieldAndFile) {
    const Json scene = Json::parse(R"({"name": "Bad", "objects": [{"id": "a", "name": "A",
        "components": [{"type": "AudioSource", "fields": {"clip": {"asset": "content/sounds/no_such.sound.json"}}}]}]})");
    RecordingSink log;
    Log::AddSink(&log);
    // One bad path fails the whole load instead of leaving a source without a clip. The checks
    // below want the scene file, the field and the asset path in the error, so that a content
    // author can find the spot.
    EXPECT_FALSE(engine_->scenes().LoadSceneJsonNow(scene, "Bad.scene.json"));
    Log::RemoveSink(&log);
    const std::string& e = engine_->scenes().lastError();
    EXPECT_NE(e.find("Bad.scene.json"), std::string::npos) << e;
    EXPECT_NE(e.find("clip"), std::string::npos) << e;
    EXPECT_NE(e.find("content/sounds/no_such.sound.json"), std::string::npos) << e;
}

TEST_F(AudioScene, SecondListenerIsWarnedAboutAndTheFirstStays) {
    RecordingSink log;
    Log::AddSink(&log);
    // Listeners register as soon as they are added, with no frame needed. The first one stays
    // active until its object is switched off, and then the second takes over.
    auto* a = GameObject::Create("A")->AddComponent<AudioListener>();
    GameObject::Create("B")->AddComponent<AudioListener>();
    Log::RemoveSink(&log);
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "2 audio listeners"));
    EXPECT_EQ(AudioListener::Active(), a);
    a->gameObject()->SetActive(false);
    EXPECT_EQ(AudioListener::Active()->gameObject()->name(), "B");
}

TEST_F(AudioScene, NewEngineStartsUnpausedAtFullVolume) {
    AudioListener::SetPause(true);
    AudioListener::SetVolume(0.2f);
    // Pause and volume are static and outlive an engine, so the new one has to reset them. The old
    // engine is destroyed first; assigning directly would build the new one while the old one was
    // still alive.
    engine_.reset();
    engine_ = std::make_unique<Engine>();
    EXPECT_FALSE(AudioListener::pause());
    EXPECT_FLOAT_EQ(AudioListener::volume(), 1.0f);
}

TEST(AudioOutputChoice, EnvironmentDecidesWhenNothingWasAsked) {
    // The environment variable counts only while the mode is Auto. It is read when an engine is
    // built, so it is set before each one.
    AudioSystem::SetOutputMode(AudioOutputMode::Auto);
    struct Case {
        const char* env;
        AudioOutputMode expect;
    };
    for (const Case& c : {Case{"silent", AudioOutputMode::Silent}, Case{"loopback", AudioOutputMode::Loopback}}) {
        ::setenv("NIGHTWARD_AUDIO", c.env, 1);
        Engine engine;
        EXPECT_EQ(Engine::System<AudioSystem>()->outputMode(), c.expect) << c.env;
    }
    ::setenv("NIGHTWARD_AUDIO", "silent", 1);
    // The variable says silent and the call says loopback, so the mode that results shows which of
    // them won.
    AudioSystem::SetOutputMode(AudioOutputMode::Loopback);  // an explicit choice wins
    {
        Engine engine;
        EXPECT_EQ(Engine::System<AudioSystem>()->outputMode(), AudioOutputMode::Loopback);
    }
    ::unsetenv("NIGHTWARD_AUDIO");
    // Both the variable and the mode belong to the whole process, so they are put back for the
    // tests that follow.
    AudioSystem::SetOutputMode(AudioOutputMode::Auto);
}

}  // namespace
}  // namespace nw
