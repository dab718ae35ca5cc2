// The clip player as the guard dog uses it: clips by name, play, is-playing, the end of a clip
// played once, loops, cross-fades, and clip events.
#include <gtest/gtest.h>

#include "engine/anim/ClipPlayer.h"
#include "engine/time/Engine.h"
#include "tests/engine/anim/AnimTestSupport.h"

using namespace nw;
using animtest::LogCapture;

namespace {

// The part after '#' picks one clip out of the rig file. A failed load is recorded as a test
// failure, but the test goes on with an empty reference.
AssetRef<AnimationClip> DogClip(const std::string& name) {
    std::string error;
    auto c = Assets::Load<AnimationClip>("content/anim/dog.rig.json#" + name, &error);
    EXPECT_TRUE(c) << error;
    return AssetRef<AnimationClip>(c);
}

ClipPlayer* Dog() {
    GameObject* go = GameObject::Create("Dog");
    auto* p = go->AddComponent<ClipPlayer>();
    p->SetRig(AssetRef<RigDefinition>(Assets::Load<RigDefinition>("content/anim/dog.rig.json")));
    // Each clip is registered under its own name; these five are the count the first test expects.
    for (const char* n : {"Idle", "Stand", "Attack", "Hit", "Death"}) p->AddClip(DogClip(n), n);
    return p;
}

// Near 0 for a standing dog and near 90 for one on its side, so the tests take under 10 as upright
// and over 80 as lying. The rig must have a "Body", since the result of Find is used unchecked.
float BodyTilt(const ClipPlayer* p) {
    // Degrees between the body's up and the world's up.
    const Transform* body = p->transform()->Find("Body");
    return Vector3::Angle(body->up(), Vector3::up());
}

}  // namespace

TEST(ClipPlayer, OnceClipEndsHoldingItsLastPose) {
    Engine engine;
    ClipPlayer* dog = Dog();
    EXPECT_EQ(dog->GetClipCount(), 5);
    EXPECT_TRUE(dog->HasClip("Death"));
    EXPECT_FALSE(dog->isPlaying());

    EXPECT_TRUE(dog->Play("Death"));
    EXPECT_TRUE(dog->IsPlaying("Death"));
    EXPECT_FALSE(dog->IsPlaying("Stand"));
    EXPECT_EQ(dog->currentClipName(), "Death");
    engine.RunFrames(60);  // 1.0 of 1.2 s
    EXPECT_TRUE(dog->isPlaying());
    // 73 frames in all are about 1.22 s, just past the clip's 1.2 s.
    engine.RunFrames(13);
    EXPECT_FALSE(dog->isPlaying()) << "a clip played once stops at its end";
    EXPECT_FALSE(dog->IsPlaying("Death"));
    EXPECT_GT(BodyTilt(dog), 80.0f) << "lying on its side";
    engine.RunFrames(30);
    EXPECT_GT(BodyTilt(dog), 80.0f) << "and staying there";

    // Playing a clip that is playing starts it over.
    EXPECT_TRUE(dog->Play("Attack"));
    engine.RunFrames(20);
    const float into = dog->time();
    EXPECT_TRUE(dog->Play("Attack"));
    // This fails if the clip never advanced in the 20 frames before, so the zero below proves a
    // restart and not a clock that stood still.
    EXPECT_LT(dog->time(), into);
    EXPECT_FLOAT_EQ(dog->time(), 0.0f);
}

TEST(ClipPlayer, WrapModes) {
    struct Case {
        WrapMode mode;
        bool playingAfter;
        float normalizedAfter;  // of a 0.45 s clip after 1 s
    };
    // One second of a 0.45 s clip is about 2.22 lengths: the normalized time counts whole passes
    // instead of wrapping, and under ClampForever it runs on past the end.
    const Case cases[] = {{WrapMode::Default, false, 1.0f / 0.45f},
                          {WrapMode::Once, false, 1.0f / 0.45f},
                          {WrapMode::Loop, true, 1.0f / 0.45f},
                          {WrapMode::ClampForever, true, 1.0f / 0.45f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.mode));
        Engine engine;
        ClipPlayer* dog = Dog();
        dog->wrapMode = c.mode;
        dog->Play("Hit");
        engine.RunFrames(60);
        EXPECT_EQ(dog->isPlaying(), c.playingAfter);
        // The time is compared only for the modes that still play after a second.
        if (c.playingAfter) {
            EXPECT_NEAR(dog->normalizedTime(), c.normalizedAfter, 1e-3f);
        }
    }
    // A clip's own mode wins over the player's.
    Engine engine;
    ClipPlayer* dog = Dog();
    dog->wrapMode = WrapMode::Once;
    // The player's Once alone would have ended "Hit" after 0.45 s, so still playing at 1 s shows
    // that the clip's own setting decides.
    dog->SetClipWrapMode("Hit", WrapMode::Loop);
    dog->Play("Hit");
    engine.RunFrames(60);
    EXPECT_TRUE(dog->IsPlaying("Hit"));
    dog->wrapMode = WrapMode::Default;
    EXPECT_TRUE(dog->Play("Idle"));
    // About 6.7 s; Idle has to be shorter than this for the check to prove a loop.
    engine.RunFrames(400);
    EXPECT_TRUE(dog->IsPlaying("Idle")) << "Idle loops by itself";
}

TEST(ClipPlayer, UnknownNamesDefaultClipAndCrossFade) {
    Engine engine;
    LogCapture log;
    GameObject* go = GameObject::Create("Dog");
    // Kept inactive while the fields are filled in, so the player is switched on with its rig,
    // default clip and clip list already in place.
    go->SetActive(false);
    auto* dog = go->AddComponent<ClipPlayer>();
    dog->SetRig(AssetRef<RigDefinition>(Assets::Load<RigDefinition>("content/anim/dog.rig.json")));
    dog->clip = DogClip("Stand");
    dog->clips = {DogClip("Attack"), DogClip("Death")};
    go->SetActive(true);
    EXPECT_TRUE(dog->HasClip("Stand") && dog->HasClip("Attack") && dog->HasClip("Death")) << "authored clips, under their own names";
    engine.RunFrames(1);
    EXPECT_TRUE(dog->IsPlaying("Stand")) << "the default clip plays by itself";

    EXPECT_FALSE(dog->Play("Bark"));
    // Asked twice on purpose: both calls fail, but the log must hold the complaint once, and the
    // clip that was playing goes on.
    EXPECT_FALSE(dog->Play("Bark"));
    EXPECT_EQ(log.Count("no clip named 'Bark'"), 1) << log.All();
    EXPECT_TRUE(dog->IsPlaying("Stand"));

    // A cross-fade moves from the standing pose into the dying one over its length.
    dog->Play("Stand");
    engine.RunFrames(2);
    EXPECT_TRUE(dog->CrossFade("Death", 0.5f));
    EXPECT_TRUE(dog->IsPlaying("Death"));
    // One frame is about 3% of the half-second fade, so the body must still be close to upright.
    engine.RunFrames(1);
    const float early = BodyTilt(dog);
    // About 1.3 s, enough for both the fade and the 1.2 s Death clip to finish.
    engine.RunFrames(80);
    EXPECT_LT(early, 10.0f);
    EXPECT_GT(BodyTilt(dog), 80.0f);
    dog->Stop();
    EXPECT_FALSE(dog->isPlaying());
}

TEST(ClipPlayer, ClipEventsReachTheObject) {
    Engine engine;
    // Built in code and played without a rig, so events are shown to work with no bones to move.
    auto clip = std::make_shared<AnimationClip>();
    clip->name = "bite";
    clip->length = 0.5f;
    AnimationEvent bite;
    // Placed exactly at the clip's end, the edge that is lost if a pass leaves out its last
    // moment.
    bite.time = 0.5f;
    bite.functionName = "Bite";
    clip->events = {bite};
    GameObject* go = GameObject::Create("Dog");
    auto* p = go->AddComponent<ClipPlayer>();
    p->AddClip(clip, "bite");
    int bites = 0;
    p->onAnimationEvent.AddListener([&](const AnimationEvent& e) { bites += e.functionName == "Bite"; });
    p->Play("bite");
    engine.RunFrames(60);
    // A second is twice the clip's length, yet a clip played once gives its event once.
    EXPECT_EQ(bites, 1);
    p->wrapMode = WrapMode::Loop;
    p->Play("bite");
    engine.RunFrames(60);  // two passes of 0.5 s
    // The count carries on from 1: two looped passes add one bite each, the second right at the 1
    // s mark.
    EXPECT_EQ(bites, 3);
}
