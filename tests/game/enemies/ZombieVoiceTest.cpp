// A zombie's voice: one clip per state, back to back, first table entry wins, delays count.
#include <set>

#include "engine/audio/AudioSystem.h"
#include "src/enemies/AiPlayerSounds.h"
#include "tests/game/enemies/EnemyTestSupport.h"

namespace nw::enemytest {
namespace {

// Plays a zombie's voice in game time and compares the plays the audio system recorded with the
// clips and delays in the scene's sound table. VoiceScene splices a JSON table into a scene with
// one zombie, and can leave out the audio source together with the reference to it. Start must
// come first in each test: it loads the scene, fetches the voice and notes where the play record
// stands, so that only later plays are counted. Speak then asks for a state's sound once per
// frame.
std::string VoiceScene(const std::string& table, bool withSource = true) {
    return R"({"name": "Voice", "objects": [
      {"id": "z", "name": "Zombie", "components": [)" +
           std::string(withSource ? R"({"type": "AudioSource", "fields": {"playOnAwake": false}},)" : "") +
           R"({"type": "AiPlayerSounds", "fields": {)" +
           (withSource ? R"("audioSource": {"ref": "z", "component": "AudioSource"},)" : "") + R"("aiSounds": )" + table +
           "}}]}]}";
}

// The expected counts and times below rest on the lengths noted here, so a sound asset that
// changes length changes those results.
const char* const kClip1 = R"({"asset": "content/sounds/zombie_groan_1.sound.json"})";  // 1.8 s
const char* const kClip2 = R"({"asset": "content/sounds/zombie_groan_2.sound.json"})";  // 2.2 s
const char* const kClip3 = R"({"asset": "content/sounds/zombie_groan_3.sound.json"})";  // 1.5 s

class ZombieVoice : public EnemyTest {
protected:
    // Calls the voice every frame for `seconds` of game time, as the zombie AI does.
    void Speak(AnimState state, double seconds) {
        const double until = GameTime() + seconds;
        // The tiny slack stops the loop when the summed frame times fall just short of the end by
        // rounding, which would otherwise add a frame.
        while (GameTime() + 1e-9 < until) {
            voice->PlayAnimationSound(state);
            engine_->Frame();
        }
    }
    std::vector<PlayRecord> PlayedSinceStart() const { return AudioSystem::PlayedSince(startSequence); }
    void Start(const std::string& scene) {
        Load(scene);
        Frames(1);
        voice = Get<AiPlayerSounds>("z");
        // Read after the first frame, so a sound played while the scene starts is not counted. The
        // record is shared by the audio system and may hold earlier plays; 0 stands for an empty
        // one.
        const auto all = AudioSystem::Played();
        startSequence = all.empty() ? 0 : all.back().sequence;
    }
    AiPlayerSounds* voice = nullptr;
    uint64_t startSequence = 0;
};

TEST_F(ZombieVoice, OnlyTheFirstEntryOfAStateIsEverPlayed) {
    Start(VoiceScene(std::string("[") + R"({"animState": "Walk", "clip": )" + kClip1 + "}," + R"({"animState": "Walk", "clip": )" +
                     kClip3 + "}]"));
    Speak(AnimState::Walk, 6.0);
    const auto played = PlayedSinceStart();
    ASSERT_EQ(played.size(), 4u) << "1.8 s clips back to back over 6 s start at 0, 1.8, 3.6 and 5.4 s";
    // The count alone could not tell the two entries apart: 1.5 s clips would also start four
    // times before 6 s, at 0, 1.5, 3 and 4.5 s. The clip name settles it.
    for (const PlayRecord& r : played) {
        EXPECT_EQ(r.clip, "zombie_groan_1");
        EXPECT_EQ(r.kind, "PlayOneShot") << "no delay: a one-shot";
    }
}

TEST_F(ZombieVoice, ADelayedClipBlocksTheNextSoundForItsLengthPlusTheDelay) {
    // The Run entry blocks for 2.2 + 0.5 = 2.7 s. Speaking for 2.65 s stays just inside that, and
    // 0.1 s more crosses it.
    Start(VoiceScene(std::string("[") + R"({"animState": "Run", "clip": )" + kClip2 + R"(, "soundDelay": 0.5},)" +
                     R"({"animState": "Attack", "clip": )" + kClip1 + "}]"));
    voice->PlayAnimationSound(AnimState::Run);
    const float firstStart = voice->lastPlayTime;
    EXPECT_TRUE(voice->isSoundPlaying);
    EXPECT_EQ(voice->currentSound.animState, AnimState::Run);
    // The zombie switches to its attack while the delayed groan is still on: nothing new starts.
    Speak(AnimState::Attack, 2.65);
    EXPECT_TRUE(voice->isSoundPlaying);
    EXPECT_FLOAT_EQ(voice->lastPlayTime, firstStart);
    Speak(AnimState::Attack, 0.1);
    // The voice is asked once per frame, so the next start can come up to one frame, 1/60 s, after
    // the block ends.
    EXPECT_NEAR(voice->lastPlayTime - firstStart, 2.2f + 0.5f, 1.0f / 60.0f + 1e-4f)
        << "the attack scream starts the first frame after 2.2 s + 0.5 s";
    EXPECT_EQ(voice->currentSound.animState, AnimState::Attack);

    const auto played = PlayedSinceStart();
    ASSERT_EQ(played.size(), 2u);
    EXPECT_EQ(played[0].clip, "zombie_groan_2");
    EXPECT_EQ(played[0].kind, "PlayDelayed") << "a delayed entry becomes the source's own clip";
    EXPECT_EQ(played[1].clip, "zombie_groan_1");
}

TEST_F(ZombieVoice, EachClipGetsAPitchBetweenNinetyAndHundredTenPercent) {
    Start(VoiceScene(std::string("[") + R"({"animState": "Walk", "clip": )" + kClip3 + "}]"));
    auto* source = Get<AudioSource>("z");
    std::set<float> pitches;
    for (int i = 0; i < 12; ++i) {
        voice->PlayAnimationSound(AnimState::Walk);
        pitches.insert(source->pitch);
        EXPECT_GE(source->pitch, 0.9f);
        EXPECT_LE(source->pitch, 1.1f);
        // Ends the block by hand, so the next call starts a new clip without game time having to
        // pass. Twelve draws must give at least seven different pitches, which leaves room for a
        // few repeats.
        voice->ResetSoundPlaying();
    }
    EXPECT_GT(pitches.size(), 6u) << "the pitch is drawn anew for every clip";
}

TEST_F(ZombieVoice, AStateWithoutAnEntryOrWithoutAClipStaysSilent) {
    // Two ways to silence: Walk has no entry in the table, while Death has one that names no clip.
    Start(VoiceScene(R"([{"animState": "Death"}])"));
    Speak(AnimState::Walk, 0.5);
    Speak(AnimState::Death, 0.5);
    EXPECT_FALSE(voice->isSoundPlaying);
    EXPECT_TRUE(PlayedSinceStart().empty());
}

TEST_F(ZombieVoice, AVoiceWithoutASourceReportsTheProblemOnce) {
    Start(VoiceScene(std::string("[") + R"({"animState": "Walk", "clip": )" + kClip1 + "}]", false));
    // One second makes dozens of calls, so a single logged line shows that the error is not
    // repeated per frame.
    Speak(AnimState::Walk, 1.0);
    EXPECT_EQ(CountLogged("Sound play error: "), 1);
    EXPECT_FALSE(voice->isSoundPlaying);
}

}  // namespace
}  // namespace nw::enemytest
