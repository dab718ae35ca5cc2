// Scripted scare figures: the screaming figure that shrinks away, and the start poses of the
// trigger figures.
#include "engine/anim/Animator.h"
#include "engine/scene/Transform.h"
#include "src/enemies/AIPlayerAnim.h"
#include "src/enemies/ZombieEffect.h"
#include "tests/game/enemies/EnemyTestSupport.h"

namespace nw::enemytest {
namespace {

// Plays scare figures from their templates and checks pose, sparks and scale against game time.
// The first test follows a chain in which each stage sets off the next: switching the figure on
// starts the scream, an event in the scream starts the sparks and the shrink, and the finished
// shrink leads to the switch-off. The second test only waits until the start poses are reached.
TEST_F(EnemyTest, TheShrinkingFigureScreamsShrinksLinearlyAndSwitchesOff) {
    Load(R"({"name": "Scare", "objects": [
      {"template": "content/templates/scare_shrink.json", "id": "fig", "name": "Figure"}]})");
    Frames(1);
    GameObject* fig = ById("fig");
    auto* anim = fig->GetComponent<AIPlayerAnim>();
    GameObject* flicker = anim->flickerParticlas.get();
    ASSERT_FALSE(fig->activeSelf());
    fig->SetActive(true);
    Frames(1);
    // After a single frame the fade into the scream is still running, so Scream is the next state
    // and not yet the current one.
    EXPECT_EQ(fig->GetComponent<Animator>()->GetNextAnimatorStateInfo(0).name, "Scream") << "switching on starts the scream";
    EXPECT_FALSE(flicker->activeSelf());

    // The scream's event at 60 % of its 1.6 s starts the shrink.
    double t = 0;
    // The limit of 3 s lets a missing event fail at the assertion below and not loop forever.
    while (!flicker->activeSelf() && t < 3.0) {
        Frames(1);
        t += 1.0 / 60.0;
    }
    ASSERT_TRUE(flicker->activeSelf()) << "the scream's event switches the sparks on";
    // The expected time is 0.15 + 0.96 = 1.11 s, so anything from 0.91 to 1.31 s passes.
    EXPECT_NEAR(t, 0.15 + 0.6 * 1.6, 0.2);
    WaitGame(anim->scaleAnimtime * 0.5);
    EXPECT_NEAR(fig->transform()->localScale().x, 0.5f, 0.03f) << "a linear shrink is half way at half time";
    WaitGame(anim->scaleAnimtime * 0.5 + 0.02);
    EXPECT_NEAR(fig->transform()->localScale().x, 0.0f, 1e-4f);
    EXPECT_TRUE(fig->activeSelf());
    // With the 0.02 s already waited, the checks fall about 1.42 s and 1.57 s after the shrink, on
    // either side of 1.5 s.
    WaitGame(1.4);
    EXPECT_TRUE(fig->activeSelf());
    WaitGame(0.15);
    EXPECT_FALSE(fig->activeSelf()) << "gone 1.5 s after the shrink";
}

TEST_F(EnemyTest, TriggerFiguresStartInTheirAuthoredPose) {
    Load(R"({"name": "Scare", "objects": [
      {"template": "content/templates/scare_flash.json", "id": "flash", "name": "Flash", "position": [5, 0, 0]},
      {"template": "content/templates/scare_scream.json", "id": "scream", "name": "Scream", "position": [-5, 0, 0]},
      {"template": "content/templates/scare_flash.json", "id": "none", "name": "Plain", "position": [0, 0, 5],
       "overrides": {"ZombieEffect": {"startAnim": "None"}}}]})");
    WaitGame(0.3);  // past the fade into the start pose
    EXPECT_EQ(Get<Animator>("flash")->GetCurrentAnimatorStateInfo(0).name, "LayingSeizure");
    EXPECT_EQ(Get<Animator>("scream")->GetCurrentAnimatorStateInfo(0).name, "Scream");
    EXPECT_EQ(Get<Animator>("none")->GetCurrentAnimatorStateInfo(0).name, "Idle") << "None sets no trigger";
    EXPECT_FALSE(ById("scream")->transform()->Find("Reveal Light")->gameObject()->activeSelf());
}

}  // namespace
}  // namespace nw::enemytest
