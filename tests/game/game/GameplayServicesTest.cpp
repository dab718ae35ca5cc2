// The gameplay manager with the sound and vibration services present: gameplay music at start,
// the click and torch sounds, and the medium buzz of a win and of the zombie camera effect.
#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/base/Probe.h"
#include "src/audio/HapticsManager.h"
#include "src/audio/SoundManager.h"
#include "src/game/GamepalyManager.h"
#include "tests/game/game/GameTestSupport.h"

using namespace nw;
using nw::gametest::FreshInstall;

namespace {

// Plays the gameplay scene with and without a sound and a vibration service, and reads the outcome
// from the probe channels and the scene objects. StartWithServices builds the service object, runs
// a frame, loads the scene, runs a second frame and then clears the probes, so a test sees only
// what its own calls record. Calls on the gameplay manager lead to entries on "sound" or
// "vibration", which Taken collects. The last two tests load the scene with no service object in
// place.
class WithServices : public FreshInstall {
protected:
    // The services as the front end leaves them: kept across loads, made before the gameplay
    // scene starts.
    Engine& StartWithServices() {
        Engine& e = StartEngine();
        e.scenes().LoadBuildList("content/scenes/build.json");
        GameObject* go = GameObject::Create("Services");
        music_ = go->AddComponent<AudioSource>();
        auto* effects = go->AddComponent<AudioSource>();
        auto* sound = go->AddComponent<SoundManager>();
        sound->musicSource = Ref<AudioSource>(music_);
        sound->soundSource = Ref<AudioSource>(effects);
        sound->musicClips = {Clip("content/sounds/music_menu.sound.json"), Clip("content/sounds/music_gameplay.sound.json")};
        // The three names share one clip, so the clip name could not tell the sounds apart; the
        // tests compare the SoundName entries instead.
        for (SoundName n : {SoundName::Button_Click, SoundName::TorchOn, SoundName::TorchOff}) {
            SoundData d;
            d.name = n;
            d.clip = Clip("content/sounds/ui_click.sound.json");
            sound->soundData.push_back(d);
        }
        go->AddComponent<HapticsManager>();
        e.Frame();
        EXPECT_TRUE(e.scenes().LoadSceneNow("content/scenes/GamePlay.scene.json")) << e.scenes().lastError();
        e.Frame();
        Probe::ClearAll();
        return e;
    }
    static AssetRef<AudioClip> Clip(const std::string& path) {
        std::string error;
        auto c = Assets::Load<AudioClip>(path, &error);
        EXPECT_TRUE(c) << error;
        return AssetRef<AudioClip>(c);
    }
    // What was recorded on a channel; for sounds only the SoundName entries (the audio module
    // records the clip names beside them).
    static std::vector<nlohmann::json> Taken(const char* channel) {
        // Taking a channel also empties it, so a second read covers only the calls made since the
        // first. The "ui_click" filter applies to "sound" alone; other channels come back whole.
        std::vector<nlohmann::json> out;
        for (auto& v : Probe::Take(channel))
            if (std::string(channel) != "sound" || v != "ui_click") out.push_back(v);
        return out;
    }
    AudioSource* music_ = nullptr;
};

TEST_F(WithServices, GameplayMusicStartsWithTheScene) {
    StartWithServices();
    ASSERT_TRUE(SoundManager::instance);
    EXPECT_TRUE(music_->isPlaying());
    EXPECT_EQ(music_->clip.path(), "content/sounds/music_gameplay.sound.json");
}

TEST_F(WithServices, ClickAndTorchSounds) {
    StartWithServices();
    auto* gp = Get<GamepalyManager>("gpm");
    gp->Btn_ClickSound();
    gp->Btn_Torch();  // unlit -> on
    gp->Btn_Torch();  // lit -> off
    gp->Btn_Home();   // clicks too
    const std::vector<nlohmann::json> want = {"Button_Click", "TorchOn", "TorchOff", "Button_Click"};
    EXPECT_EQ(Taken("sound"), want);
    EXPECT_FALSE(ById("torchOnOff")->activeSelf());

    // The key changes while the services are already running, so the next click has to respect it
    // without a reload.
    store_.SetInt("Sound", 0);  // effects switched off in the settings
    gp->Btn_ClickSound();
    EXPECT_TRUE(Taken("sound").empty());
}

TEST_F(WithServices, WinAndZombieEffectBuzzMedium) {
    StartWithServices();
    auto* gp = Get<GamepalyManager>("gpm");
    gp->CameraZombieEffect();
    EXPECT_TRUE(ById("cameraZombie")->activeSelf());
    gp->Btn_CloseObj();
    engine_->RunFrames(1);
    gp->LevelComplete();
    // One 50 comes from the zombie effect and one from the win. The read empties the channel, so
    // the later check covers only the win made with Vibration at 0.
    EXPECT_EQ(Taken("vibration"), (std::vector<nlohmann::json>{50, 50}));
    store_.SetInt("Vibration", 0);
    gp->LevelComplete();
    EXPECT_TRUE(Taken("vibration").empty());
}

TEST_F(FreshInstall, WithoutServicesEverySoundAndBuzzIsSkipped) {
    LoadScene("content/scenes/GamePlay.scene.json");
    Probe::ClearAll();
    auto* gp = Get<GamepalyManager>("gpm");
    gp->Btn_ClickSound();
    gp->Btn_Torch();
    gp->CameraZombieEffect();
    gp->LevelComplete();
    EXPECT_TRUE(Probe::Take("sound").empty());
    EXPECT_TRUE(Probe::Take("vibration").empty());
    // Only the sound and the buzz drop out: the win panel and the torch indicator must still
    // change.
    EXPECT_TRUE(ById("panelWin")->activeSelf());
    EXPECT_TRUE(ById("torchOnOff")->activeSelf());
}

TEST_F(FreshInstall, ZombieOverlayClosesAfterOneAndAHalfSecondsOfGameTime) {
    LoadScene("content/scenes/GamePlay.scene.json");
    auto* gp = Get<GamepalyManager>("gpm");
    gp->CameraZombieEffect();
    EXPECT_TRUE(ById("cameraZombie")->activeSelf());
    // The 3 seconds at scale 0 must not count towards the delay. After that, 1.45 s is just short
    // of 1.5 s, and a further 0.1 s makes 1.55 s, just past it.
    Time::SetTimeScale(0);
    WaitReal(3);
    EXPECT_TRUE(ById("cameraZombie")->activeSelf()) << "a game-time delay waits while the game is stopped";
    Time::SetTimeScale(1);
    WaitReal(1.45);
    EXPECT_TRUE(ById("cameraZombie")->activeSelf());
    WaitReal(0.1);
    EXPECT_FALSE(ById("cameraZombie")->activeSelf());
}

}  // namespace
