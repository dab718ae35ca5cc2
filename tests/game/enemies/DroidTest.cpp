// The droid: its waypoint loop, its targets and the waypoint triggers.
#include <vector>

#include "engine/anim/Animator.h"
#include "engine/nav/NavAgent.h"
#include "engine/physics/BoxCollider.h"
#include "engine/scene/Transform.h"
#include "src/enemies/DroidAi.h"
#include "tests/game/enemies/EnemyTestSupport.h"

namespace nw::enemytest {
namespace {

// A 40 m floor; the droid at the origin held still (speed 0) so distances stay exact.
const char* const kDroidScene = R"({"name": "Yard", "objects": [
  {"id": "floor", "name": "Floor", "position": [0, -0.1, 0], "components": [
    {"type": "BoxCollider", "fields": {"size": [40, 0.2, 40]}}]},
  {"id": "transformer", "name": "Transformer", "position": [10, 0, 0]},
  {"id": "car", "name": "Car", "active": false, "position": [0, 0, -6]},
  {"id": "w0", "name": "W0", "tag": "Waypoint", "position": [0, 0, 8], "rotation": [0, 90, 0], "components": [
    {"type": "BoxCollider", "fields": {"isTrigger": true, "size": [1, 2, 1]}}]},
  {"id": "w1", "name": "W1", "tag": "Waypoint", "position": [8, 0, 8], "rotation": [0, 180, 0], "components": [
    {"type": "BoxCollider", "fields": {"isTrigger": true, "size": [1, 2, 1]}}]},
  {"template": "content/templates/droid.json", "id": "droid", "name": "Droid",
   "overrides": {"NavAgent": {"speed": 0}, "DroidAi": {
     "Transformer": {"ref": "transformer"}, "Car": {"ref": "car"}, "Waypoints": [{"ref": "w0"}, {"ref": "w1"}]}}}]})";

// The scene holds the droid still with speed 0, so most tests set distances by moving the
// transformer and call the triggers by hand. The two walking tests raise the speed to 3
// themselves.
class Droid : public EnemyTest {
protected:
    void SetUp() override {
        EnemyTest::SetUp();
        Load(kDroidScene);
        // The car starts inactive, so after these frames the droid has settled on the transformer
        // as its target.
        Frames(2);
        droid = Get<DroidAi>("droid");
        agent = Get<NavAgent>("droid");
        animator = Get<Animator>("droid");
    }
    DroidAi* droid = nullptr;
    NavAgent* agent = nullptr;
    Animator* animator = nullptr;
};

TEST_F(Droid, TurnsToItsTargetAtTenUnitsAndWalksItsLoopJustBeyond) {
    struct Case {
        float x;
        bool approaches;
    };
    // Near and far cases alternate, so the droid has to switch in both directions. The limit
    // itself counts as near: 10 approaches and 10.01 does not.
    for (const Case c : {Case{10.0f, true}, Case{10.01f, false}, Case{9.0f, true}, Case{30.0f, false}}) {
        SCOPED_TRACE(c.x);
        // Level with the droid as the navmesh holds it, so the distance is exactly c.x.
        const Vector3 at = droid->transform()->position();
        ById("transformer")->transform()->SetPosition({at.x + c.x, at.y, at.z});
        Frames(1);
        EXPECT_EQ(droid->Target.get(), ById("transformer"));
        // Despite its name, chasing is true while the droid follows its waypoint loop and false
        // while it closes on the target.
        EXPECT_EQ(droid->chasing, !c.approaches);
        EXPECT_EQ(droid->idle, c.approaches);
        EXPECT_EQ(droid->walk, !c.approaches);
        EXPECT_EQ(animator->GetBool("Idle"), c.approaches);
        EXPECT_EQ(animator->GetBool("Walk"), !c.approaches);
        // The distance has to drop back to 0 for the loop. Stopping 7 units short would keep the
        // droid away from the waypoint boxes, which reach only half a unit from their centres.
        EXPECT_FLOAT_EQ(agent->stoppingDistance, c.approaches ? 7.0f : 0.0f);
        // In the far cases the goal is W0 at (0, 0, 8), because a droid that cannot move never
        // reaches a trigger and its index stays 0.
        const Vector3 goal = c.approaches ? Vector3{at.x + std::min(c.x, 19.5f), 0, at.z} : Vector3{0, 0, 8};
        EXPECT_LT(Vector3::Distance(agent->destination(), goal), 0.3f) << "heads for the target or the current waypoint";
        if (c.approaches) {
            const Vector3 f = droid->transform()->forward();
            EXPECT_NEAR(f.x, 1.0f, 1e-3f) << "facing the target";
        }
    }
}

TEST_F(Droid, TheCarWinsOverTheTransformer) {
    ById("car")->SetActive(true);
    Frames(1);
    // Both objects are within ten units here, the transformer at 10 and the car at 6, and the
    // active car is taken first.
    EXPECT_EQ(droid->Target.get(), ById("car"));
    EXPECT_FALSE(droid->chasing) << "the car is 6 units away";
    ById("car")->SetActive(false);
    Frames(1);
    EXPECT_EQ(droid->Target.get(), ById("transformer")) << "back to the transformer once the car is gone";
}

TEST_F(Droid, AnimationBoolsAreWrittenOnlyWhenTheStateChanges) {
    ById("transformer")->transform()->SetPosition({30, 0, 0});
    Frames(1);
    ASSERT_TRUE(animator->GetBool("Walk"));
    animator->SetBool("Walk", false);  // someone else touched it
    Frames(3);
    EXPECT_FALSE(animator->GetBool("Walk")) << "a droid already walking does not write again";
    // Five units is inside the limit, so the state changes and the bools are written again.
    ById("transformer")->transform()->SetPosition({5, 0, 0});
    Frames(1);
    EXPECT_TRUE(animator->GetBool("Idle"));
    EXPECT_FALSE(animator->GetBool("Walk"));
}

TEST_F(Droid, AWaypointTriggerEnteredTwiceWithoutLeavingCountsOnce) {
    ById("transformer")->transform()->SetPosition({30, 0, 0});
    // The triggers advance the index only while chasing is true, and that flag is updated by a
    // frame, not by moving the transformer.
    Frames(1);
    ASSERT_TRUE(droid->chasing);
    Collider* w0 = Get<BoxCollider>("w0");
    Collider* w1 = Get<BoxCollider>("w1");
    droid->OnTriggerEnter(w0);
    droid->OnTriggerEnter(w0);
    // Two enters in a row move the index from 0 to 1 and no further. The exit that follows lets
    // the next waypoint count.
    EXPECT_EQ(droid->CurrentWayPoint, 1);
    droid->OnTriggerExit(w0);
    droid->OnTriggerEnter(w1);
    EXPECT_EQ(droid->CurrentWayPoint, 0) << "the loop wraps after the last waypoint";
    droid->OnTriggerExit(w1);
    // W1 was entered last and is authored with a yaw of 180 degrees. The wait of 0.6 s covers the
    // half-second turn.
    WaitGame(0.6);
    EXPECT_NEAR(droid->transform()->eulerAngles().y, 180.0f, 0.5f) << "turned to the waypoint's facing over half a second";

    // Closing on its target, the droid is not following the loop: the index holds.
    ById("transformer")->transform()->SetPosition({5, 0, 0});
    Frames(1);
    droid->OnTriggerEnter(w0);
    EXPECT_EQ(droid->CurrentWayPoint, 0);
    // The trigger is still noted as entered although the index did not move.
    EXPECT_TRUE(droid->waypointtrigger);
}

TEST_F(Droid, WalksTheLoopThroughRealWaypointTriggers) {
    agent->speed = 3;
    ById("transformer")->SetActive(false);  // Target keeps the transformer
    // This place is about 25 units from the start and farther from both waypoints, beyond the
    // ten-unit limit, so the remembered target cannot draw the droid off its loop.
    ById("transformer")->transform()->SetPosition({-18, 0, -18});
    // Walking the loop: at W0's trigger the droid heads for W1, at W1's back to W0.
    std::vector<int> seen{droid->CurrentWayPoint};
    // At 60 frames a second this is 12 s. Reaching W0 and then W1 takes about 16 units, a little
    // over 5 s at speed 3, which leaves room for speeding up and turning.
    for (int frame = 0; frame < 60 * 12; ++frame) {
        Frames(1);
        // Only changes are stored, so the list holds the order of indexes, such as 0, 1, 0, and
        // not one entry per frame.
        if (droid->CurrentWayPoint != seen.back()) seen.push_back(droid->CurrentWayPoint);
    }
    ASSERT_GE(seen.size(), 3u);
    EXPECT_EQ(seen[0], 0);
    EXPECT_EQ(seen[1], 1);
    EXPECT_EQ(seen[2], 0);
}

TEST_F(Droid, WalksUpToItsTargetAndStopsSevenUnitsShortFacingIt) {
    agent->speed = 3;
    const Vector3 at = droid->transform()->position();
    // A distance of 9.5 is inside the limit, so the droid approaches at once and has about 2.5
    // units to walk before the stopping distance of 7.
    ById("transformer")->transform()->SetPosition({at.x + 9.5f, at.y, at.z});
    // Those 2.5 units take under a second at full speed, so after 3 s the droid has come to rest.
    WaitGame(3.0);
    const Vector3 now = droid->transform()->position();
    // It brakes once within 7 units, so it comes to rest a little inside them.
    EXPECT_NEAR(Vector3::Distance(now, ById("transformer")->transform()->position()), 6.75f, 0.3f);
    EXPECT_GT(now.x - at.x, 2.0f) << "it walked up to the target";
    EXPECT_TRUE(droid->idle);
    EXPECT_NEAR(droid->transform()->forward().x, 1.0f, 1e-3f);
}

}  // namespace
}  // namespace nw::enemytest
