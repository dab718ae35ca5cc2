// Particle effects run on the engine clock and their own seeded stream, so runs repeat exactly.
#include <gtest/gtest.h>

#include <functional>

#include "engine/base/Random.h"
#include "engine/render/ParticleEffect.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Transform.h"
#include "engine/time/Engine.h"
#include "engine/time/Time.h"

namespace nw {
namespace {

// Built inactive so the fields are set before it wakes, as a scene file does it.
ParticleEffect* MakeEffect(ParticleKind kind, const char* name = "Effect", const std::function<void(ParticleEffect&)>& setUp = {}) {
    GameObject* go = GameObject::Create(name);
    go->SetActive(false);
    auto* e = go->AddComponent<ParticleEffect>();
    e->kind = kind;
    // Runs after kind is set and while the object is still inactive, so its values are in place
    // when the effect wakes.
    if (setUp) setUp(*e);
    // An effect with playOnAwake starts here, before the caller gets the pointer.
    go->SetActive(true);
    return e;
}

std::vector<Particle> RunRain(uint32_t seed, int frames) {
    EngineOptions o;
    o.seed = seed;
    // A new engine per run, so each starts its random streams from the seed alone.
    Engine engine(o);
    ParticleEffect* rain = MakeEffect(ParticleKind::Rain, "Rain", [](ParticleEffect& e) {
        e.emissionRate = 200;
        e.shapeSize = {10, 5, 10};
    });
    engine.RunFrames(frames);
    // Returned by value, so the particles outlive the engine that is destroyed on return.
    return rain->particles();
}

TEST(ParticleEffect, TheSameSeedGivesTheSameParticlesAndAnotherSeedOthers) {
    const auto a = RunRain(7, 90), b = RunRain(7, 90), c = RunRain(8, 90);
    ASSERT_FALSE(a.empty());
    // The sizes must match before the loop indexes both lists.
    ASSERT_EQ(a.size(), b.size());
    for (size_t i = 0; i < a.size(); ++i) {
        // Exact equality on purpose: a repeated run must give the same bits, not just close
        // values.
        ASSERT_EQ(a[i].position.x, b[i].position.x);
        ASSERT_EQ(a[i].position.y, b[i].position.y);
        ASSERT_EQ(a[i].age, b[i].age);
    }
    ASSERT_FALSE(c.empty());
    EXPECT_NE(a.front().position.x, c.front().position.x);
}

TEST(ParticleEffect, EffectsDoNotTakeDrawsFromTheGamesGenerator) {
    EngineOptions o;
    o.seed = 3;
    float withEffect = 0, without = 0;
    {
        // Each engine lives in its own block, so the first is gone before the second starts again
        // from the same seed.
        Engine engine(o);
        MakeEffect(ParticleKind::Smoke, "Smoke", [](ParticleEffect& e) { e.emissionRate = 100; });
        engine.RunFrames(30);
        // The next number of the game's generator after 30 frames. Had the smoke drawn from that
        // generator, the sequence would have moved on and this value would differ from the run
        // without smoke.
        withEffect = Random::Range(0.0f, 1.0f);
    }
    {
        Engine engine(o);
        engine.RunFrames(30);
        without = Random::Range(0.0f, 1.0f);
    }
    EXPECT_EQ(withEffect, without);
}

TEST(ParticleEffect, EmitsItsBurstAndItsRateAndRespectsTheCap) {
    Engine engine;
    ParticleEffect* e = MakeEffect(ParticleKind::Smoke, "Smoke", [](ParticleEffect& p) {
        p.playOnAwake = false;
        p.burstCount = 5;
        p.emissionRate = 30;
        // Longer than the three seconds run here, so no particle dies and the count is purely what
        // was emitted. The duration of 10 likewise keeps emission going throughout.
        p.lifetime = 100;
        p.duration = 10;
    });
    EXPECT_EQ(e->particleCount(), 0);
    e->Play();
    // The burst comes out inside Play(), before a frame has run.
    EXPECT_EQ(e->particleCount(), 5);
    engine.RunFrames(60);  // one second
    // 5 from the burst and 30 from one second at the rate; the 1 allows for a particle falling
    // just across a frame boundary.
    EXPECT_NEAR(e->particleCount(), 35, 1);
    // Two more seconds would bring the count to about 95, so stopping at exactly 40 shows the cap
    // at work.
    e->maxParticles = 40;
    engine.RunFrames(120);
    EXPECT_EQ(e->particleCount(), 40);
}

TEST(ParticleEffect, AOneShotStopsPlayingWhenItsLastParticleDies) {
    Engine engine;
    ParticleEffect* flash = MakeEffect(ParticleKind::MuzzleFlash, "Flash", [](ParticleEffect& e) {
        e.playOnAwake = false;
        e.loop = false;
        e.duration = 0.05f;
        e.emissionRate = 0;
        e.burstCount = 6;
        e.lifetime = 0.1f;
    });
    EXPECT_FALSE(flash->isPlaying());
    flash->Play();
    EXPECT_TRUE(flash->isPlaying());
    EXPECT_EQ(flash->particleCount(), 6);
    // Four frames are about 0.067 s: past the 0.05 s duration, so emission has ended, but short of
    // the 0.1 s lifetime, so the particles still live. Four more reach 0.133 s and the last are
    // dead.
    engine.RunFrames(4);
    EXPECT_TRUE(flash->isPlaying());
    EXPECT_FALSE(flash->isEmitting());
    engine.RunFrames(4);
    EXPECT_EQ(flash->particleCount(), 0);
    EXPECT_FALSE(flash->isPlaying());
    // Each shot flashes again.
    flash->Play();
    EXPECT_EQ(flash->particleCount(), 6);
}

TEST(ParticleEffect, StopEndsEmissionAndLetsTheLivingFadeOut) {
    Engine engine;
    ParticleEffect* smoke = MakeEffect(ParticleKind::Smoke, "Smoke", [](ParticleEffect& e) {
        e.emissionRate = 50;
        e.lifetime = 0.5f;
    });
    engine.RunFrames(20);
    ASSERT_TRUE(smoke->isPlaying());
    // 20 frames at 50 a second emit about 16, and at 0.33 s none has reached its 0.5 s lifetime.
    const int alive = smoke->particleCount();
    ASSERT_GT(alive, 5);
    smoke->Stop();
    // isPlaying() turns false at once here though particles remain, whereas a one-shot that runs
    // out stays playing until its last particle dies.
    EXPECT_FALSE(smoke->isPlaying());
    engine.RunFrames(1);
    EXPECT_LE(smoke->particleCount(), alive);
    EXPECT_GT(smoke->particleCount(), 0);
    // 40 frames are 0.67 s, longer than the 0.5 s lifetime, so even the youngest particle has
    // died.
    engine.RunFrames(40);
    EXPECT_EQ(smoke->particleCount(), 0);
}

TEST(ParticleEffect, APausedGameFreezesItsParticles) {
    Engine engine;
    ParticleEffect* smoke = MakeEffect(ParticleKind::Smoke, "Smoke", [](ParticleEffect& e) { e.emissionRate = 20; });
    engine.RunFrames(30);
    // Held as a copy, so the positions can be compared after the paused frames.
    const auto before = smoke->particles();
    Time::SetTimeScale(0);
    engine.RunFrames(30);
    // With time stopped, particles must be neither born nor lost; equal sizes also keep the loop
    // below in range.
    ASSERT_EQ(smoke->particleCount(), static_cast<int>(before.size()));
    for (size_t i = 0; i < before.size(); ++i) EXPECT_EQ(smoke->particles()[i].position, before[i].position);
    Time::SetTimeScale(1);
}

TEST(ParticleEffect, EachKindMovesItsOwnWay) {
    Engine engine;
    struct Case {
        ParticleKind kind;
        float startSpeed;
        bool goesUp;
    };
    const Case cases[] = {{ParticleKind::Rain, 8, false}, {ParticleKind::Smoke, 0.5f, true}, {ParticleKind::BloodSplash, 2, false}};
    for (const Case& c : cases) {
        ParticleEffect* e = MakeEffect(c.kind, "Effect", [&](ParticleEffect& p) {
            p.transform()->SetRotation(Quaternion::Euler(-60, 0, 0));  // thrown forward and up
            // Only the 20 particles from Emit() below are measured; Emit() works without Play().
            p.playOnAwake = false;
            p.startSpeed = c.startSpeed;
            // Outlasts the 1.5 s run, so the particles are still there for the mean and its
            // divisor is not zero.
            p.lifetime = 10;
            // A shape without size starts the particles at the emitter itself, which makes startY
            // a fair reference height.
            p.shapeSize = Vector3::zero();
        });
        e->Emit(20);
        const float startY = e->transform()->position().y;
        engine.RunFrames(90);
        float meanY = 0;
        for (const Particle& p : e->particles()) meanY += p.position.y;
        meanY /= static_cast<float>(e->particleCount());
        // All three are aimed upwards, so rain and blood ending below their start shows that the
        // kind's own motion beats the throw.
        EXPECT_EQ(meanY > startY, c.goesUp) << static_cast<int>(c.kind) << " mean y " << meanY;
    }
}

TEST(ParticleEffect, PlayOnAwakeDecidesWhetherItStartsByItself) {
    Engine engine;
    // Already playing when MakeEffect returns, without a frame having run.
    EXPECT_TRUE(MakeEffect(ParticleKind::Rain)->isPlaying());
    ParticleEffect* e = MakeEffect(ParticleKind::Smoke, "Later", [](ParticleEffect& p) { p.playOnAwake = false; });
    engine.RunFrames(10);
    EXPECT_FALSE(e->isPlaying());
    EXPECT_EQ(e->particleCount(), 0);
}

}  // namespace
}  // namespace nw
