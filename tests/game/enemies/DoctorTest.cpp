// The doctor's one-time appearance in smoke and his per-frame death.
#include "engine/anim/Animator.h"
#include "engine/nav/NavAgent.h"
#include "engine/render/ParticleEffect.h"
#include "engine/scene/Transform.h"
#include "src/enemies/DoctorAi.h"
#include "src/game/GameManager.h"
#include "tests/game/enemies/EnemyTestSupport.h"

namespace nw::enemytest {
namespace {

// Drives a doctor built from inline scene text through his single appearance, a patrol without
// points, his death and his debug log. Start loads this scene, runs one frame and then fetches the
// doctor for the test. The startEnabled switch sets his NavAgent and his DoctorAi together: off
// for the appearance, which has to turn both on itself, and on for the tests that watch his
// per-frame logic. The debug switch goes to the GameManager, and its effect is read by counting
// log messages.
std::string DoctorScene(bool startEnabled, bool allowDebug = false) {
    const std::string on = startEnabled ? "true" : "false";
    return R"({"name": "Doctor", "objects": [
      {"id": "hub", "name": "GameManager", "components": [{"type": "GameManager", "fields": {"allowDebug": )" +
           std::string(allowDebug ? "true" : "false") + R"(}}]},
      {"id": "s0", "name": "Spot A", "position": [6, 0, 0]},
      {"id": "s1", "name": "Spot B", "position": [0, 0, 6]},
      {"id": "body", "name": "Doctor At The Machine", "position": [-3, 0, 0]},
      {"id": "doc", "name": "Doctor", "position": [-3, 0, 0], "components": [
        {"type": "NavAgent", "enabled": )" + on + R"(},
        {"type": "Animator", "fields": {"controller": {"asset": "content/anim/zombie.controller.json"}}},
        {"type": "AiPlayerHealth", "fields": {"maxHealth": 40}},
        {"type": "DoctorAi", "enabled": )" + on + R"(, "fields": {
          "runSpeed": 3, "walkSpeed": 1, "attackDistance": 1, "walkDistance": 3,
          "drBody": {"ref": "body"}, "pos": [{"ref": "s0"}, {"ref": "s1"}],
          "smokeParticel": {"ref": "smoke", "component": "ParticleEffect"}}}],
       "children": [{"id": "smoke", "name": "Smoke", "active": false, "components": [{"type": "ParticleEffect"}]}]}]})";
}

class Doctor : public EnemyTest {
protected:
    // Each call replaces the engine, so pointers fetched from an earlier scene must not be used
    // after it. The doctor pointer is renewed here for that reason.
    void Start(bool enabled, bool debug = false) {
        Load(DoctorScene(enabled, debug));
        Frames(1);
        doctor = Get<DoctorAi>("doc");
    }
    // Either spot counts, so the tests don't depend on which one was picked. He begins at (-3, 0,
    // 0), well away from both.
    bool AtSpot() const {
        const Vector3 p = doctor->transform()->position();
        return Vector3::Distance(p, {6, 0, 0}) < 1e-4f || Vector3::Distance(p, {0, 0, 6}) < 1e-4f;
    }
    DoctorAi* doctor = nullptr;
};

TEST_F(Doctor, AppearsOnceInSmokeAtOneOfHisSpots) {
    Start(false);
    auto* agent = Get<NavAgent>("doc");
    GameObject* smoke = ById("smoke");
    doctor->Respawn();
    EXPECT_FALSE(doctor->Canspawn);
    EXPECT_FALSE(ById("body")->activeSelf()) << "the body at the machine vanishes";
    EXPECT_TRUE(smoke->activeSelf());
    EXPECT_TRUE(smoke->GetComponent<ParticleEffect>()->isPlaying());

    WaitGame(0.5);
    doctor->Respawn();  // during the effect: nothing
    WaitGame(0.95);
    EXPECT_TRUE(smoke->activeSelf());
    EXPECT_FALSE(AtSpot());
    // The waits add up to 1.45 s with the smoke still there and 1.55 s with it gone. Had the
    // second call at 0.5 s restarted the effect, the smoke would last until 2.0 s and the next
    // check would fail.
    WaitGame(0.1);
    EXPECT_FALSE(smoke->activeSelf()) << "the smoke clears after 1.5 s";
    EXPECT_TRUE(AtSpot()) << "and the doctor stands at one of his spots";
    EXPECT_FALSE(agent->enabled());
    EXPECT_FALSE(doctor->enabled());
    // This brings the total to 2.05 s, just past the 2.0 s at which his agent and logic are
    // switched on.
    WaitGame(0.5);
    EXPECT_TRUE(agent->enabled()) << "half a second later he is on the move";
    EXPECT_TRUE(doctor->enabled());
    EXPECT_FALSE(ById("body")->activeSelf()) << "the body at the machine stays gone";

    const Vector3 where = doctor->transform()->position();
    doctor->Respawn();  // after the effect: nothing
    // A whole appearance takes 2 s, so a repeated one would have had time to move him to the other
    // spot.
    WaitGame(2.5);
    EXPECT_FALSE(smoke->activeSelf());
    EXPECT_LT(Vector3::Distance(where, doctor->transform()->position()), 1e-4f);
}

// Without a zombie group the doctor has no patrol points; he used to say so on every frame.
TEST_F(Doctor, APatrollingDoctorWithoutPatrolPointsSaysSoOnce) {
    Start(true);
    doctor->behaviour = EnemyBehaviour::Patrolling_Attack;
    Frames(120);
    // Both counts match by substring. The first would also catch the message from another sender,
    // so two equal counts of 1 mean that the single message is his.
    EXPECT_EQ(CountLogged("no patrol points"), 1);
    EXPECT_EQ(CountLogged("DoctorAi: no patrol points"), 1) << "the message names who is asking";
}

TEST_F(Doctor, ADeadDoctorRepeatsHisDeathEveryFrame) {
    Start(true);
    auto* health = Get<AiPlayerHealth>("doc");
    auto* animator = Get<Animator>("doc");
    // The hit equals his maxHealth of 40, so one blow kills him.
    health->TakeDamage(40);
    ASSERT_TRUE(health->isDead);
    for (int frame = 0; frame < 3; ++frame) {
        // The flag is raised again before each frame. If his death were handled only once, the
        // flag would stay up on the second pass.
        health->isGetHit = true;
        Frames(1);
        EXPECT_FALSE(health->isGetHit) << "cleared again on frame " << frame;
        EXPECT_TRUE(animator->GetBool("Death"));
        EXPECT_FALSE(animator->GetBool("GetHit"));
        EXPECT_TRUE(Get<NavAgent>("doc")->isStopped);
        EXPECT_TRUE(doctor->canMovement) << "the doctor never freezes his own logic";
        EXPECT_EQ(doctor->shownState(), AnimState::Death);
    }
}

TEST_F(Doctor, DebugModeLogsEveryAnimationUpdate) {
    Start(true, true);
    // No player to chase: the doctor keeps looking for a target and shows his run.
    const int before = CountLogged("Now playing: Run");
    Frames(10);
    EXPECT_EQ(CountLogged("Now playing: Run") - before, 10);

    Start(true, false);
    // The base is counted anew so that messages from the first half of the test don't enter the
    // quiet half.
    const int quietBefore = CountLogged("Now playing: ");
    Frames(10);
    EXPECT_EQ(CountLogged("Now playing: ") - quietBefore, 0) << "silent without the hub's debug switch";
}

}  // namespace
}  // namespace nw::enemytest
