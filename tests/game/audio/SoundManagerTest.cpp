// The sound service: effect flags and the effect table, music choice, stop and resume, the
// stored volumes with their three defaults, the toggles, and the service's lifetime.
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/base/Random.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/SceneManager.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/Picture.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Slider.h"
#include "src/audio/SoundManager.h"
#include "src/core/platform/Platform.h"
#include "tests/game/audio/AudioTestSupport.h"

namespace nw {
namespace {

// All ten names in one list for the loops below. The order matters: a test expects the first
// recorded name to be Button_Click and the last to be DoorOpen.
constexpr SoundName kAllNames[] = {SoundName::Button_Click, SoundName::TorchOn,       SoundName::TorchOff,
                                   SoundName::PickObject,   SoundName::PickKeys,      SoundName::level_complete,
                                   SoundName::EnterPassword, SoundName::AccessGiven,  SoundName::WrongPasword,
                                   SoundName::DoorOpen};

// A silent clip is enough, since the tests look at a clip's identity, name and playing time and
// not at its sound.
AssetRef<AudioClip> Clip(const std::string& name, float seconds) { return AssetRef<AudioClip>(AudioClip::Silence(name, seconds)); }

class SoundManagerTest : public gametest::FreshInstall {
protected:
    // Differs from the stored-setting defaults 0.5, 0.7 and 1.0, so a default written over the
    // authored volume would be noticed.
    static constexpr float kAuthoredEffectsVolume = 0.4f;

    // The service as a scene would author it: a music source and an effects source on child
    // objects, two music tracks plus a pool, and an effect table without `level_complete`.
    SoundManager* MakeService(const std::string& name = "SoundManager", int poolTracks = 2) {
        GameObject* go = GameObject::Create(name);
        // The object stays switched off while it is put together, so the service does not come to
        // life before its sources, clips and table are filled in.
        go->SetActive(false);
        GameObject* musicGo = GameObject::Create("Music");
        // Both sources hang below the service's object, so they go with it when it moves to the
        // persistent scene.
        musicGo->transform()->SetParent(go->transform(), false);
        auto* music = musicGo->AddComponent<AudioSource>();
        music->loop = true;
        music->playOnAwake = false;
        GameObject* fxGo = GameObject::Create("Effects");
        fxGo->transform()->SetParent(go->transform(), false);
        auto* fx = fxGo->AddComponent<AudioSource>();
        fx->playOnAwake = false;
        fx->volume = kAuthoredEffectsVolume;
        auto* sm = go->AddComponent<SoundManager>();
        sm->musicSource = music;
        sm->soundSource = fx;
        // Position carries meaning: index 0 is the menu track, 1 the gameplay track, and the pool
        // starts at 2. The random draw test relies on this layout.
        sm->musicClips = {menu_, gameplay_};
        for (int i = 0; i < poolTracks; ++i) sm->musicClips.push_back(Clip("pool" + std::to_string(i), 40));
        for (SoundName n : kAllNames)
            if (n != SoundName::level_complete) sm->soundData.push_back({n, effects_[n]});
        // Switching on comes last. The service registers itself during this call, so callers can
        // read `SoundManager::instance` straight away; volumes are applied later, in the first
        // frame.
        go->SetActive(true);
        return sm;
    }

    void SetUp() override {
        gametest::FreshInstall::SetUp();
        menu_ = Clip("menu_track", 60);
        gameplay_ = Clip("gameplay_track", 60);
        // Must be filled before MakeService() runs: its `effects_[n]` would otherwise insert an
        // empty clip for a missing name. The "fx_" prefix keeps clip names distinct from the
        // SoundName texts.
        for (SoundName n : kAllNames) effects_[n] = Clip(std::string("fx_") + SoundNameText(n), 0.3f);
    }

    // Takes the "sound" records out of the probe, so each call sees just what came after the last
    // one. Entries that are not strings are skipped.
    static std::vector<std::string> SoundsRecorded() {
        std::vector<std::string> names;
        for (auto& v : Probe::Take("sound"))
            if (v.is_string()) names.push_back(v.get<std::string>());
        return names;
    }
    // Only the service's SoundName members (the engine also records the clips' names).
    static std::vector<std::string> NamesRecorded() {
        // Works as a filter: "DoorOpen" is in the set and kept, while the clip name "fx_DoorOpen"
        // is not and is dropped. Order and repeats are preserved, since the result is a vector
        // built in recording order.
        std::set<std::string> members;
        for (SoundName n : kAllNames) members.insert(SoundNameText(n));
        std::vector<std::string> out;
        for (const std::string& s : SoundsRecorded())
            if (members.count(s)) out.push_back(s);
        return out;
    }

    Slider* MakeSlider() {
        GameObject* go = GameObject::Create("Slider");
        go->AddComponent<RectTransform>();
        return go->AddComponent<Slider>();
    }

    AssetRef<AudioClip> menu_, gameplay_;
    std::map<SoundName, AssetRef<AudioClip>> effects_;
};

// ---- stored settings

TEST_F(SoundManagerTest, FreshInstallReadsEveryDefault) {
    // With nothing stored, the music volume has three different fallbacks depending on who asks:
    // 0.5 from musicVol(), 0.7 applied to the source at start and 1.0 shown on the slider. Merging
    // them into one constant would fail this test.
    SoundManager* sm = MakeService();
    EXPECT_TRUE(sm->isSoundOn());
    EXPECT_FLOAT_EQ(sm->soundVol(), 1.0f);
    EXPECT_TRUE(sm->isMusicOn());
    EXPECT_FLOAT_EQ(sm->musicVol(), 0.5f);  // the property's own default
    engine_->RunFrames(1);                   // Start
    EXPECT_FLOAT_EQ(sm->musicSource->volume, 0.7f);                    // music at start
    EXPECT_FLOAT_EQ(sm->soundSource->volume, kAuthoredEffectsVolume);  // effects as authored
    Slider* effects = MakeSlider();
    Slider* music = MakeSlider();
    sm->Sound_VolGet(effects);
    sm->Music_Get_Vol(music);
    EXPECT_FLOAT_EQ(effects->maxValue(), 1);
    EXPECT_FLOAT_EQ(effects->value(), 1.0f);
    EXPECT_FLOAT_EQ(music->maxValue(), 1);
    EXPECT_FLOAT_EQ(music->value(), 1.0f);  // the slider's own default
    // Checked last, so it covers the getters, the start-up and both slider fills: none of them may
    // save the default it handed out.
    EXPECT_TRUE(store_->Keys().empty()) << "reading writes nothing";
}

TEST_F(SoundManagerTest, SettingsAreReadAgainOnEveryAccess) {
    SoundManager* sm = MakeService();
    // Only exactly 1 means on; 5 and -1 count as off. One service sees the whole sequence, ending
    // on 1 again, so a flag cached at creation or at first use would be caught.
    const std::pair<int, bool> flags[] = {{1, true}, {0, false}, {5, false}, {-1, false}, {1, true}};
    for (auto [stored, on] : flags) {
        Prefs::SetInt("Sound", stored);
        Prefs::SetInt("Music", stored);
        EXPECT_EQ(sm->isSoundOn(), on) << stored;
        EXPECT_EQ(sm->isMusicOn(), on) << stored;
    }
    // Written straight to the store, past the service's own setters, so the getters can only
    // return these numbers by reading the store again.
    Prefs::SetFloat("Sound_Vol", 0.25f);
    Prefs::SetFloat("Music_Vol", 0.125f);
    EXPECT_FLOAT_EQ(sm->soundVol(), 0.25f);
    EXPECT_FLOAT_EQ(sm->musicVol(), 0.125f);
}

TEST_F(SoundManagerTest, EffectsVolumeIsStoredButOnlyTheMusicVolumeIsRestoredAtStart) {
    SoundManager* sm = MakeService();
    engine_->RunFrames(1);
    // Each setter does two things: it changes its source at once, as checked here, and it stores
    // the value for the next run, as checked after the relaunch.
    sm->Sound_VolSet(0.3f);
    sm->Music_Set_Vol(0.25f);
    EXPECT_FLOAT_EQ(sm->soundSource->volume, 0.3f);
    EXPECT_FLOAT_EQ(sm->musicSource->volume, 0.25f);

    // A relaunch ends the run and its service, so the old `sm` pointer is dead and has to be
    // replaced before further use. The stored settings carry over.
    Relaunch();
    sm = MakeService();
    engine_->RunFrames(1);
    // The two volumes part ways here. The effects source is back at its authored 0.4 although 0.3
    // is stored, while the music source gets its stored 0.25. The effects slider further down
    // still shows the stored 0.3.
    EXPECT_FLOAT_EQ(sm->soundSource->volume, kAuthoredEffectsVolume);
    EXPECT_FLOAT_EQ(sm->musicSource->volume, 0.25f);
    Slider* effects = MakeSlider();
    Slider* music = MakeSlider();
    sm->Sound_VolGet(effects);
    sm->Music_Get_Vol(music);
    EXPECT_FLOAT_EQ(effects->value(), 0.3f);
    EXPECT_FLOAT_EQ(music->value(), 0.25f);
    EXPECT_FLOAT_EQ(sm->musicVol(), 0.25f);
}

// ---- effects

TEST_F(SoundManagerTest, EveryNamedEffectPlaysItsOwnClipOnceOverTheEffectsSource) {
    SoundManager* sm = MakeService();
    engine_->RunFrames(1);
    // Drops what start-up may have recorded, so the names counted at the end come from the loop
    // alone.
    Probe::ClearAll();
    AudioSource* fx = sm->soundSource.get();
    int expected = 0;
    for (SoundName n : kAllNames) {
        // The authored table has no record for this name, so it would add no one-shot and upset
        // the running count.
        if (n == SoundName::level_complete) continue;
        sm->Sound_Play_Once(n);
        ++expected;
        // No frame runs between the plays, so the earlier 0.3 s one-shots are still listed and the
        // count climbs from 1 to 9 by ones.
        ASSERT_EQ(fx->oneShotCount(), expected) << SoundNameText(n);
        // Compares the shared clip itself, not its name, so the table must hand over the very clip
        // it was given.
        EXPECT_EQ(fx->oneShots().back().clip, effects_[n].shared()) << SoundNameText(n);
        EXPECT_FLOAT_EQ(fx->oneShots().back().volumeScale, 1.0f);
    }
    EXPECT_FALSE(fx->playingClip()) << "one-shots never replace the source's own clip";
    const std::vector<std::string> names = NamesRecorded();
    // Ten names less the skipped `level_complete`, each recorded once.
    ASSERT_EQ(names.size(), 9u);
    EXPECT_EQ(names.front(), "Button_Click");
    EXPECT_EQ(names.back(), "DoorOpen");
}

TEST_F(SoundManagerTest, EffectsOffPlaysNothingWhileTheMusicPlaysOn) {
    // Zero, a larger number and a negative one all count as off. Each pass builds another service
    // under its own name and works through its own pointer, not through `SoundManager::instance`.
    for (int stored : {0, 5, -3}) {
        Prefs::SetInt("Sound", stored);
        SoundManager* sm = MakeService("SoundManager" + std::to_string(stored));
        engine_->RunFrames(1);
        sm->PlayGameplayMusic();
        Probe::ClearAll();
        // The list includes `level_complete`, which has no record and would be logged as missing
        // if effects were on. The flag must therefore be tested before the table is searched.
        for (SoundName n : kAllNames) sm->Sound_Play_Once(n);
        EXPECT_EQ(sm->soundSource->oneShotCount(), 0) << stored;
        EXPECT_TRUE(NamesRecorded().empty()) << stored;
        EXPECT_TRUE(sm->musicSource->isPlaying()) << stored;
        EXPECT_FALSE(log_.Contains("=> ")) << "nothing is logged while effects are off";
    }
}

TEST_F(SoundManagerTest, FirstRecordOfANameWins) {
    SoundManager* sm = MakeService();
    AssetRef<AudioClip> second = Clip("second_click", 0.2f);
    // The table now holds Button_Click at index 0, again at index 1 and once more at the end. The
    // search has to stop at index 0, so neither a neighbour nor the latest entry may win.
    sm->soundData.insert(sm->soundData.begin() + 1, SoundData{SoundName::Button_Click, second});
    sm->soundData.push_back({SoundName::Button_Click, Clip("third_click", 0.2f)});
    sm->Sound_Play_Once(SoundName::Button_Click);
    ASSERT_EQ(sm->soundSource->oneShotCount(), 1);
    EXPECT_EQ(sm->soundSource->oneShots().front().clip, effects_[SoundName::Button_Click].shared());
}

TEST_F(SoundManagerTest, MissingEffectIsLoggedAndTheGameGoesOn) {
    SoundManager* sm = MakeService();
    Probe::ClearAll();
    // The effect is on and the source exists; the missing table record alone leads to the log
    // line. Nothing is recorded as played either.
    sm->Sound_Play_Once(SoundName::level_complete);
    EXPECT_EQ(sm->soundSource->oneShotCount(), 0);
    EXPECT_TRUE(log_.Contains(LogLevel::Info, "=> "));
    EXPECT_TRUE(log_.Contains("level_complete"));
    EXPECT_TRUE(NamesRecorded().empty());

    // A record without a clip, an empty table and no effects source: the same.
    log_.Clear();
    // Three failures follow, one log line each: a record whose clip is empty, a table with no
    // records, and no source to play on.
    sm->soundData = {SoundData{SoundName::TorchOn, {}}};
    sm->Sound_Play_Once(SoundName::TorchOn);
    sm->soundData.clear();
    sm->Sound_Play_Once(SoundName::TorchOff);
    sm->soundSource = nullptr;
    sm->Sound_Play_Once(SoundName::Button_Click);
    int lines = 0;
    // `rfind` with position 0 matches only at the start of the message, so a line that merely
    // contains the arrow is not counted. The conditional applies to the whole comparison, adding 1
    // or 0.
    for (const LogEntry& e : log_.Entries()) lines += e.level == LogLevel::Info && e.message.rfind("=> ", 0) == 0 ? 1 : 0;
    EXPECT_EQ(lines, 3);
    engine_->RunFrames(3);
}

TEST_F(SoundManagerTest, StopStoresTheFlagAndSilencesTheEffectsSource) {
    SoundManager* sm = MakeService();
    sm->Sound_Play_Once(SoundName::DoorOpen);
    ASSERT_EQ(sm->soundSource->oneShotCount(), 1);
    sm->Sound_Stop();
    // The fallback -9 is neither 0 nor 1, so the check cannot pass on an absent key.
    EXPECT_EQ(Prefs::GetInt("Sound", -9), 0);
    // Stopping also ends the effect already under way, not just later ones.
    EXPECT_EQ(sm->soundSource->oneShotCount(), 0);
    sm->Sound_Play_Once(SoundName::DoorOpen);
    EXPECT_EQ(sm->soundSource->oneShotCount(), 0);
    sm->Sound_Resume();
    EXPECT_EQ(Prefs::GetInt("Sound", -9), 1);
    sm->Sound_Play_Once(SoundName::DoorOpen);
    // One, not two: resuming allows new effects but does not bring back the one that was cut off.
    EXPECT_EQ(sm->soundSource->oneShotCount(), 1);
}

// ---- toggles

TEST_F(SoundManagerTest, EffectsToggleFlipsTheFlagAndShowsTheMatchingPicture) {
    SoundManager* sm = MakeService();
    auto on = AssetRef<Picture>(Picture::White());
    // The checks compare picture pointers, so the two pictures only need to be separate objects.
    auto off = AssetRef<Picture>(Picture::FromPixels(1, 1, {0, 0, 0, 255}, "off"));
    GameObject* button = GameObject::Create("SoundButton");
    button->AddComponent<RectTransform>();
    auto* image = button->AddComponent<Image>();

    // The start form shows the current state without changing it. With no key stored the effects
    // count as on, hence the `on` picture.
    sm->Sound_Sprites_Set_Start(image, on, off);
    EXPECT_EQ(image->sprite.get(), on.get());
    EXPECT_FALSE(Prefs::HasKey("Sound")) << "the start form stores nothing";

    // This form flips the flag first and then shows the new state: on becomes off, and the picture
    // follows. The second press further down restores both.
    sm->Sound_Sprites_Set(image, on, off);
    EXPECT_EQ(image->sprite.get(), off.get());
    EXPECT_FALSE(sm->isSoundOn());
    sm->Sound_Sprites_Set_Start(image, on, off);
    EXPECT_EQ(image->sprite.get(), off.get());

    sm->Sound_Sprites_Set(image, on, off);
    EXPECT_EQ(image->sprite.get(), on.get());
    EXPECT_TRUE(sm->isSoundOn());
    EXPECT_EQ(Prefs::GetInt("Sound", -9), 1);
}

TEST_F(SoundManagerTest, MusicTogglePausesAndResumesAndRemembersWhichItDid) {
    SoundManager* sm = MakeService();
    auto on = AssetRef<Picture>(Picture::White());
    auto off = AssetRef<Picture>(Picture::FromPixels(1, 1, {0, 0, 0, 255}, "off"));
    GameObject* button = GameObject::Create("MusicButton");
    button->AddComponent<RectTransform>();
    auto* image = button->AddComponent<Image>();
    engine_->RunFrames(1);
    sm->PlayGameplayMusic();
    engine_->RunFrames(30);
    // The position is noted before the toggle, so the pause can be checked as standing still at
    // this point and the resume as going on from it.
    const float at = sm->musicSource->time();

    sm->Music_Sprite_Set(image, on, off);
    EXPECT_EQ(image->sprite.get(), off.get());
    EXPECT_TRUE(sm->musicSource->isPaused());
    EXPECT_FALSE(sm->isMusicOn());
    engine_->RunFrames(30);
    // Thirty frames went by while paused and must not have moved the position.
    EXPECT_FLOAT_EQ(sm->musicSource->time(), at);

    sm->Music_Sprite_Set(image, on, off);
    EXPECT_EQ(image->sprite.get(), on.get());
    EXPECT_FALSE(sm->musicSource->isPaused());
    EXPECT_TRUE(sm->isMusicOn());
    engine_->RunFrames(30);
    // Thirty frames advance the track by half a second, as one frame is 1/60 s. A restart would
    // give about 0.5 in total instead of `at` + 0.5.
    EXPECT_NEAR(sm->musicSource->time(), at + 0.5f, 1e-3);
}

// ---- music

TEST_F(SoundManagerTest, AskingForTheTrackThatPlaysLeavesItPlayingWhereItIs) {
    SoundManager* sm = MakeService();
    engine_->RunFrames(1);
    sm->PlayGameplayMusic();
    EXPECT_EQ(sm->musicSource->playingClip(), gameplay_.shared());
    engine_->RunFrames(60);
    // Sixty frames have brought the track to 1.0 s. Asking again for the clip that is playing must
    // leave that position alone; a plain play call would put it back to 0.
    sm->PlayGameplayMusic();
    EXPECT_NEAR(sm->musicSource->time(), 1.0f, 1e-3) << "the second call does not restart it";

    sm->PlayMainmenuMusic();
    EXPECT_EQ(sm->musicSource->playingClip(), menu_.shared());
    EXPECT_FLOAT_EQ(sm->musicSource->time(), 0);
    engine_->RunFrames(30);
    // Music_MainMenu asks for the same track as PlayMainmenuMusic, so it too leaves the running
    // menu music at 0.5 s.
    sm->Music_MainMenu();
    EXPECT_NEAR(sm->musicSource->time(), 0.5f, 1e-3);
    sm->PlayGameplayMusic();
    // A change of track starts from the beginning: the gameplay music does not return to the 1.0 s
    // where it was left.
    EXPECT_FLOAT_EQ(sm->musicSource->time(), 0);
}

TEST_F(SoundManagerTest, MusicChoiceIgnoresBothFlags) {
    // Both flags are off before the service is made, yet choosing a track still plays it. Code
    // that wants the music flag respected has to check it before asking.
    Prefs::SetInt("Sound", 0);
    Prefs::SetInt("Music", 0);
    SoundManager* sm = MakeService();
    engine_->RunFrames(1);
    sm->PlayMainmenuMusic();
    EXPECT_TRUE(sm->musicSource->isPlaying());
}

TEST_F(SoundManagerTest, StopAndResumeContinueTheTrackFromWhereItWasPaused) {
    SoundManager* sm = MakeService();
    engine_->RunFrames(1);
    sm->PlayGameplayMusic();
    engine_->RunFrames(60);
    sm->Music_Stop();
    // Two seconds of frames pass while paused and count for nothing: 60 frames before the stop and
    // 60 after the resume add up to 2.0 s.
    engine_->RunFrames(120);
    EXPECT_NEAR(sm->musicSource->time(), 1.0f, 1e-3);
    EXPECT_FALSE(sm->musicSource->isPlaying());
    sm->Music_Resume();
    engine_->RunFrames(60);
    EXPECT_NEAR(sm->musicSource->time(), 2.0f, 1e-3);
    EXPECT_TRUE(sm->musicSource->isPlaying());
}

TEST_F(SoundManagerTest, RandomTrackIsDrawnFromIndexOneOnAndAlwaysStartsAgain) {
    SoundManager* sm = MakeService("SoundManager", 2);  // indices 0..3
    engine_->RunFrames(1);
    std::set<std::string> drawn;
    // If the draw is even, the chance that one given track of the three is missed in 200 draws is
    // (2/3)^200, about 6e-36, so the exact set below can be demanded without fixing a seed.
    for (int i = 0; i < 200; ++i) {
        sm->Muisc_SetRandom();
        ASSERT_TRUE(sm->musicSource->playingClip());
        drawn.insert(sm->musicSource->playingClip()->name());
        // With three tracks the same one is often drawn twice running, and even then it must start
        // at 0, unlike PlayGameplayMusic(). The frame run after each draw moves the position on,
        // which gives the next check something to detect.
        EXPECT_FLOAT_EQ(sm->musicSource->time(), 0);
        engine_->RunFrames(1);
    }
    // `menu_track` sits at index 0 and must be missing, since the draw covers indices 1 to 3.
    EXPECT_EQ(drawn, (std::set<std::string>{"gameplay_track", "pool0", "pool1"}));
}

TEST_F(SoundManagerTest, RandomTrackWithNothingToDrawWarnsAndPlaysNothing) {
    SoundManager* sm = MakeService();
    engine_->RunFrames(1);
    // The draw begins at index 1, so a list of one clip offers as little choice as an empty one.
    // Growing from zero to one leaves an empty clip in place, not the menu track.
    for (size_t clips : {size_t{0}, size_t{1}}) {
        sm->musicClips.resize(clips);
        log_.Clear();
        sm->Muisc_SetRandom();
        EXPECT_TRUE(log_.Contains(LogLevel::Warning, "Muic Clip Not Found error  =>  ")) << clips;
        EXPECT_FALSE(sm->musicSource->isPlaying()) << clips;
    }
}

TEST_F(SoundManagerTest, MissingMusicSourceIsAnAuthoringErrorThatStopsNothing) {
    GameObject* go = GameObject::Create("BareService");
    go->SetActive(false);
    // Nothing is assigned on purpose: both sources are null and the clip list and effect table are
    // left as the component creates them.
    auto* sm = go->AddComponent<SoundManager>();
    go->SetActive(true);
    engine_->RunFrames(1);  // Start applies the volume: no source to apply it to
    EXPECT_TRUE(log_.Contains(LogLevel::Error, "musicSource"));
    sm->PlayGameplayMusic();
    sm->Music_Stop();
    sm->Music_Resume();
    sm->Music_Set_Vol(0.2f);
    // The volume is stored even though there is no source to apply it to, so the player's choice
    // is kept.
    EXPECT_FLOAT_EQ(Prefs::GetFloat("Music_Vol"), 0.2f);
    sm->Sound_VolSet(0.6f);
    // The slider fills must accept a null slider too, as nothing else guards these calls.
    sm->Sound_VolGet(nullptr);
    sm->Music_Get_Vol(nullptr);
    engine_->RunFrames(1);
}

// ---- lifetime

TEST_F(SoundManagerTest, FirstServiceRegistersAndCarriesItsMusicAcrossSceneLoads) {
    // Shows that no service is left over from an earlier test; one that was would keep the place
    // and turn the new one into a mere copy.
    EXPECT_FALSE(SoundManager::instance);
    SoundManager* sm = MakeService();
    EXPECT_EQ(SoundManager::instance.get(), sm);
    // These hold before any frame has run, so registering, moving to the persistent scene and
    // keeping the screen awake all happen as the object is switched on.
    EXPECT_EQ(sm->gameObject()->scene(), World::Current().persistentScene());
    EXPECT_TRUE(Platform::Display().neverSleep());
    engine_->RunFrames(1);
    sm->PlayGameplayMusic();
    engine_->RunFrames(30);

    ASSERT_TRUE(engine_->scenes().LoadSceneJsonNow(Json::parse(R"({"name": "Other", "objects": []})"), "Other.scene.json"));
    engine_->RunFrames(30);
    ASSERT_EQ(SoundManager::instance.get(), sm);
    // Thirty frames before the load and thirty after make 1.0 s: the load neither stopped the
    // track nor restarted it.
    EXPECT_NEAR(sm->musicSource->time(), 1.0f, 1e-3);

    // The scene that held the service loaded again: its copy stays an ordinary object.
    SoundManager* copy = MakeService("SoundManager");
    EXPECT_EQ(SoundManager::instance.get(), sm);
    // Unlike the haptics service, a second sound service does not remove itself. It leaves the
    // registered one in place and stays in its own scene, outside the persistent one.
    EXPECT_FALSE(copy->IsDestroyed());
    EXPECT_NE(copy->gameObject()->scene(), World::Current().persistentScene());
    // Destruction can be put off to the end of a frame, so the copy is checked again after two of
    // them.
    engine_->RunFrames(2);
    EXPECT_FALSE(copy->IsDestroyed());
}

TEST_F(SoundManagerTest, ServiceIsGoneWithItsRun) {
    MakeService();
    ASSERT_TRUE(SoundManager::instance);
    Relaunch();
    // `instance` is static and could outlast the run; it must read as empty afterwards, so that
    // the next run's first service can register.
    EXPECT_FALSE(SoundManager::instance);
}

TEST_F(SoundManagerTest, SceneFilesAuthorTheServiceAndBindItsEffects) {
    // The scene covers both ways to write a SoundName: as text, "Button_Click", and as the number
    // 9, which reads back as DoorOpen. The service also refers to "fx", an object listed after it,
    // so references must be resolved once all objects exist.
    const Json scene = Json::parse(R"({
        "name": "Menu",
        "objects": [
            {"id": "sm", "name": "SoundManager", "components": [
                {"type": "AudioSource", "fields": {"playOnAwake": false, "loop": true}},
                {"type": "SoundManager", "fields": {
                    "musicSource": {"ref": "sm", "component": "AudioSource"},
                    "musicClips": [{"asset": "content/sounds/ui_click.sound.json"}, {"asset": "content/sounds/pickup_chime.sound.json"}],
                    "soundSource": {"ref": "fx", "component": "AudioSource"},
                    "soundData": [{"name": "Button_Click", "clip": {"asset": "content/sounds/ui_click.sound.json"}},
                                  {"name": 9, "clip": {"asset": "content/sounds/door_creak.sound.json"}}]}}]},
            {"id": "fx", "name": "Effects", "components": [{"type": "AudioSource", "fields": {"playOnAwake": false}}]},
            {"id": "btn", "name": "Button", "components": [{"type": "RectTransform"}, {"type": "Button", "fields": {
                "onClick": [{"target": "sm", "component": "SoundManager", "method": "Sound_Play_Once", "arg": "Button_Click"}]}}]}
        ]})");
    ASSERT_TRUE(engine_->scenes().LoadSceneJsonNow(scene, "Menu.scene.json")) << engine_->scenes().lastError();
    // No MakeService() here: the service registered by the scene load is the one under test.
    SoundManager* sm = SoundManager::instance.get();
    ASSERT_NE(sm, nullptr);
    ASSERT_EQ(sm->soundData.size(), 2u);
    EXPECT_EQ(sm->soundData[1].name, SoundName::DoorOpen);
    Probe::ClearAll();
    // The button passes its "arg" text, which has to become a SoundName before Sound_Play_Once
    // gets it. The recorded name shows that both the binding and the conversion worked.
    GameObject::Find("Button")->GetComponent<Button>()->Click();
    EXPECT_EQ(NamesRecorded(), std::vector<std::string>{"Button_Click"});
}

}  // namespace
}  // namespace nw
