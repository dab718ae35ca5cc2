// A zombie's hit points, its bar, its death and its return to full health.
#include "engine/base/Probe.h"
#include "engine/physics/Rigidbody.h"
#include "engine/scene/Transform.h"
#include "engine/ui/Image.h"
#include "src/enemies/AiPlayerHealth.h"
#include "src/player/DeactiveObject.h"
#include "tests/game/enemies/EnemyTestSupport.h"

namespace nw::enemytest {
namespace {

// Builds a small zombie from JSON and drives its health component directly, checking the counters,
// flags, bar image and child objects after the calls. The fixture loads the scene and runs one
// frame before it looks up the two components that its tests share. Damage shows its effect at
// once, with no frame in between, while the removal timer needs game time to pass. The push test
// uses the base fixture with a scene of its own, since it needs a physics body and no bar.
const char* const kZombieScene = R"({
  "name": "Health",
  "objects": [
    {"template": "content/templates/toast_canvas.json"},
    {"id": "z", "name": "Zombie",
     "components": [
       {"type": "AiPlayerHealth", "fields": {
          "maxHealth": 100,
          "healthCanvas": {"ref": "bar", "component": "HealthCanvas"},
          "hitPar": {"ref": "hit"},
          "deathPar": {"ref": "death", "component": "ParticleEffect"}}},
       {"type": "DeactiveObject", "enabled": false, "fields": {"deactiveTime": 10}}],
     "children": [
       {"id": "bar", "name": "Bar", "components": [
          {"type": "Image"},
          {"type": "HealthCanvas", "fields": {"fillBar": {"ref": "bar", "component": "Image"}}}]},
       {"id": "hit", "name": "Hit", "active": false},
       {"id": "death", "name": "Death", "active": false, "components": [{"type": "ParticleEffect"}]}]}
  ]})";

class ZombieHealth : public EnemyTest {
protected:
    // The frame after loading lets the components be enabled before a test reads them. The first
    // test relies on it: the scene gives only maxHealth, yet currentHealth must already be 100.
    void SetUp() override {
        EnemyTest::SetUp();
        Load(kZombieScene);
        Frames(1);
        health = Get<AiPlayerHealth>("z");
        bar = Get<Image>("bar");
    }
    AiPlayerHealth* health = nullptr;
    Image* bar = nullptr;
};

TEST_F(ZombieHealth, FiveHitsOfTwentyStepTheBarDownAndTheFifthKills) {
    ASSERT_EQ(health->currentHealth, 100) << "enabling fills the health";
    struct Step {
        int health;
        float fill;
        bool dead;
    };
    // Each row is the state after one more hit of 20. The fill is health over maxHealth, so the
    // second row is 60 / 100 = 0.6, and only the row that reaches 0 is dead.
    const Step steps[] = {{80, 0.8f, false}, {60, 0.6f, false}, {40, 0.4f, false}, {20, 0.2f, false}, {0, 0.0f, true}};
    for (size_t i = 0; i < std::size(steps); ++i) {
        SCOPED_TRACE("hit " + std::to_string(i + 1));
        health->TakeDamage(20);
        EXPECT_EQ(health->currentHealth, steps[i].health);
        EXPECT_NEAR(bar->fillAmount(), steps[i].fill, 1e-5f);
        EXPECT_EQ(health->isDead, steps[i].dead);
        EXPECT_TRUE(health->isGetHit);
        EXPECT_EQ(ById("bar")->activeSelf(), !steps[i].dead) << "the bar hides at death";
        EXPECT_EQ(ById("death")->activeSelf(), steps[i].dead);
    }
    EXPECT_EQ(health->hitEvent.raiseCount(), 5u) << "the killing hit raises the hit event too";
    EXPECT_EQ(health->deadEvent.raiseCount(), 1u);
    EXPECT_EQ(Probe::Query("toast"), Json("Enemy Died"));
    // The scene holds this component disabled, so its ten seconds count from death and not from
    // loading.
    EXPECT_TRUE(Get<DeactiveObject>("z")->enabled()) << "death starts the removal timer";

    // The two waits bracket the 10 s deactiveTime: still active at 9.9 s, gone by 10.1 s.
    WaitGame(9.9);
    EXPECT_TRUE(ById("z")->activeSelf());
    WaitGame(0.2);
    EXPECT_FALSE(ById("z")->activeSelf()) << "the removal timer switches the zombie off 10 s after death";
}

TEST_F(ZombieHealth, ImmortalZombieSurvivesBelowZeroAndDiesOnTheNextHitOnceMortal) {
    health->_Imortal(true);
    // Seven hits take 140 from 100 and leave -40. Health itself is not clamped, only the bar is,
    // as -40 / 100 would give a negative fill.
    for (int i = 0; i < 7; ++i) health->TakeDamage(20);
    EXPECT_EQ(health->currentHealth, -40);
    EXPECT_FALSE(health->isDead);
    EXPECT_FLOAT_EQ(bar->fillAmount(), 0.0f) << "the bar is clamped at empty";
    EXPECT_EQ(health->deadEvent.raiseCount(), 0u);

    health->_Imortal(false);
    EXPECT_FALSE(health->isDead) << "turning mortal alone kills nobody";
    // Death is decided inside TakeDamage, so health that is already below zero kills only when
    // another hit lands.
    health->TakeDamage(20);
    EXPECT_TRUE(health->isDead);
    EXPECT_EQ(health->currentHealth, -60);
}

TEST_F(ZombieHealth, ResetRestoresHealthBarAndLifeButNotTheHitFlags) {
    for (int i = 0; i < 5; ++i) health->TakeDamage(20);
    ASSERT_TRUE(health->isDead);
    // Set by hand, so the checks below can tell whether RestHealth touches it. The five hits have
    // already set isGetHit.
    health->canTreigger = false;

    health->RestHealth();
    EXPECT_EQ(health->currentHealth, 100);
    EXPECT_FALSE(health->isDead);
    EXPECT_FALSE(ById("death")->activeSelf());
    EXPECT_TRUE(ById("bar")->activeSelf()) << "a zombie brought back shows its bar again";
    EXPECT_FLOAT_EQ(bar->fillAmount(), 1.0f);
    EXPECT_TRUE(health->isGetHit) << "the reset leaves the hit flag alone";
    EXPECT_FALSE(health->canTreigger) << "the reset leaves the cooldown alone";

    // The hit flags have their own reset, so a full return to the starting state takes both calls.
    health->EnabelCollision();
    EXPECT_TRUE(health->canTreigger);
    EXPECT_FALSE(health->isGetHit);
}

TEST_F(ZombieHealth, ZeroMaxHealthShowsAnEmptyBar) {
    // With a maximum of 0 the reset leaves 0 health and the hit makes it -1. A plain -1 / 0 would
    // not be a usable fill, so the bar must come out as 0.
    health->maxHealth = 0;
    health->RestHealth();
    health->TakeDamage(1);
    EXPECT_FLOAT_EQ(bar->fillAmount(), 0.0f);
    EXPECT_TRUE(health->isDead);
}

TEST_F(EnemyTest, HitForcePushesTheBodyBackward) {
    // Gravity is off, so the velocity comes from the hit alone. The scene sets no bar and no hit
    // or death object, so TakeDamage has to work without them too.
    Load(R"({"name": "Push", "objects": [
      {"id": "z", "name": "Zombie", "rotation": [0, 90, 0], "components": [
        {"type": "Rigidbody", "fields": {"useGravity": false}},
        {"type": "CapsuleCollider", "fields": {"radius": 0.3, "height": 1.8, "center": [0, 0.9, 0]}},
        {"type": "AiPlayerHealth", "fields": {"useHitForce": true, "hitForce": 3, "forceMode": "VelocityChange"}}]}]})");
    Frames(2);
    auto* health = Get<AiPlayerHealth>("z");
    auto* body = Get<Rigidbody>("z");
    health->TakeDamage(10);
    const Vector3 v = body->velocity();
    // Facing +x (turned 90 degrees about y), so backward is -x.
    EXPECT_NEAR(v.x, -3.0f, 1e-3f);
    EXPECT_NEAR(v.y, 0.0f, 1e-3f);
    EXPECT_NEAR(v.z, 0.0f, 1e-3f);
}

}  // namespace
}  // namespace nw::enemytest
