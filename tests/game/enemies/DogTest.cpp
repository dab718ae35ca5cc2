// The guard dog's health, its clips and its recovery from a hit.
#include "engine/anim/ClipPlayer.h"
#include "engine/scene/Assets.h"
#include "engine/ui/Image.h"
#include "src/enemies/AIDog.h"
#include "src/game/GameManager.h"
#include "src/player/DeactiveObject.h"
#include "tests/game/enemies/EnemyTestSupport.h"

namespace nw::enemytest {
namespace {

// Hits a dog spawned from its template and follows its health, bar, flags and clips through
// reaction, recovery, death and re-enabling. SetUp loads the scene and runs one frame before
// fetching the dog and its clip player. The tests then call TakeDamage or PlayAnim directly and
// check the immediate result, letting game time run where recovery or removal comes later. Debug
// logging starts switched off, and the one test that needs it turns it on.
const char* const kDogScene = R"({"name": "Kennel", "objects": [
  {"id": "hub", "name": "GameManager", "components": [{"type": "GameManager", "fields": {"allowDebug": false}}]},
  {"template": "content/templates/dog.json", "id": "dog", "name": "Dog"}]})";

class Dog : public EnemyTest {
protected:
    void SetUp() override {
        EnemyTest::SetUp();
        Load(kDogScene);
        Frames(1);
        dog = Get<AIDog>("dog");
        clips = Get<ClipPlayer>("dog");
    }
    AIDog* dog = nullptr;
    ClipPlayer* clips = nullptr;
};

TEST_F(Dog, ThreeHitsOfTwentyKillASixtyPointDogWhichIsGoneTenSecondsLater) {
    Image* bar = dog->healthCanvas->fillBar.get();
    // From 60 points, hits of 20 leave 40, 20 and 0, so the bar reads about 0.667, 0.333 and 0.
    const float fills[] = {40.0f / 60.0f, 20.0f / 60.0f, 0.0f};
    for (int hit = 0; hit < 3; ++hit) {
        SCOPED_TRACE("hit " + std::to_string(hit + 1));
        dog->TakeDamage(20);
        EXPECT_NEAR(bar->fillAmount(), fills[hit], 1e-5f);
        EXPECT_EQ(dog->isDead, hit == 2);
    }
    EXPECT_EQ(dog->killEvent.raiseCount(), 1u);
    EXPECT_EQ(dog->currentAnimation, AnimationType::Death);
    EXPECT_TRUE(clips->IsPlaying("Death"));
    EXPECT_FALSE(dog->healthCanvas->gameObject()->activeSelf());
    EXPECT_TRUE(dog->deathPar->gameObject()->activeSelf());
    auto* timer = Get<DeactiveObject>("dog");
    ASSERT_NE(timer, nullptr) << "death adds a removal timer";
    EXPECT_FLOAT_EQ(timer->deactiveTime, 10.0f);

    // The two waits bracket the timer: still there at 9.9 s, gone at 10.1 s.
    WaitGame(9.9);
    EXPECT_TRUE(ById("dog")->activeSelf());
    WaitGame(0.2);
    EXPECT_FALSE(ById("dog")->activeSelf());
}

TEST_F(Dog, TheHitClipRestartsOnEveryHitUnlessItIsNamedHitInLowerCase) {
    // The four one-point hits below must never kill the dog, since death would replace the hit
    // clip.
    dog->maxHealth = dog->currentHealth = 1000;
    struct Case {
        const char* clipName;
        bool restarts;
    };
    for (const Case c : {Case{"Hit", true}, Case{"hit", false}}) {
        SCOPED_TRACE(c.clipName);
        // The dog rig's hit pose under the name of the case.
        auto rigHit = Assets::Load<AnimationClip>("content/anim/dog.rig.json#Hit");
        ASSERT_TRUE(rigHit);
        // A copy is renamed, so the loaded clip itself keeps its name.
        auto named = std::make_shared<AnimationClip>(*rigHit);
        named->name = c.clipName;
        for (AnimationData& a : dog->animations)
            if (a.type == AnimationType::Hit) a.clip = AssetRef<AnimationClip>(named);
        dog->TakeDamage(1);
        WaitGame(0.2);
        const float before = clips->time();
        // The clip must have moved on clearly from its start, or a restart could not be told from
        // a clip that kept running.
        ASSERT_GT(before, 0.1f);
        dog->TakeDamage(1);
        // No frame runs between the hit and this reading. A restarted clip is near 0, while one
        // left alone still stands at the time read before, above 0.1.
        EXPECT_EQ(clips->time() < 0.05f, c.restarts);
        // One second outlasts the 0.45 s clip, so the next case starts from a standing dog.
        WaitGame(1.0);
    }
}

TEST_F(Dog, AfterItsHitReactionTheDogStandsAgain) {
    dog->TakeDamage(10);
    EXPECT_TRUE(dog->isGetHit);
    EXPECT_EQ(dog->currentAnimation, AnimationType::Hit);
    WaitGame(0.3);
    EXPECT_TRUE(dog->isGetHit) << "still reeling while the hit clip plays";
    // The checks fall at 0.3 s and 0.6 s, on either side of the clip's end at 0.45 s.
    WaitGame(0.3);
    EXPECT_FALSE(dog->isGetHit) << "the hit clip (0.45 s) ended";
    EXPECT_EQ(dog->currentAnimation, AnimationType::Stand);
    EXPECT_TRUE(clips->IsPlaying("Stand"));
}

TEST_F(Dog, AMissingClipTypeWarnsOnlyInDebugMode) {
    dog->PlayAnim(AnimationType::Run);
    EXPECT_EQ(CountLogged("Animation of type Run not found in animations array!"), 0);
    // A type without a clip leaves the current animation as it was, so the state never names a
    // clip that isn't playing.
    EXPECT_EQ(dog->currentAnimation, AnimationType::Stand) << "nothing plays";
    Get<GameManager>("hub")->allowDebug = true;
    dog->PlayAnim(AnimationType::Run);
    EXPECT_EQ(CountLogged("Animation of type Run not found in animations array!"), 1);
}

TEST_F(Dog, ReEnablingRestoresHealthAndStandsButKeepsTheDeath) {
    for (int i = 0; i < 3; ++i) dog->TakeDamage(20);
    ById("dog")->SetActive(false);
    ById("dog")->SetActive(true);
    EXPECT_EQ(dog->currentHealth, 60);
    EXPECT_EQ(dog->currentAnimation, AnimationType::Stand);
    // Health is back at 60 while isDead stays true, so health above zero does not prove that the
    // dog is alive.
    EXPECT_TRUE(dog->isDead);
}

}  // namespace
}  // namespace nw::enemytest
