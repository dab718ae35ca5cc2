// The zombie group: spawn draws, freezing at the player's death, and the return of a removed
// zombie at a random patrol point with full health.
#include <map>

#include "engine/physics/Rigidbody.h"
#include "engine/scene/Transform.h"
#include "src/enemies/AIPlayerManager.h"
#include "src/player/DeactiveObject.h"
#include "tests/game/enemies/EnemyTestSupport.h"

namespace nw::enemytest {
namespace {

// Three distinguishable source zombies (kept switched off, as spawn sources are) and four
// patrol points. A zombie here has no player to hunt; that is reported and it stands still.
std::string GroupScene(int activePlayer, int sources) {
    std::string zombies, list;
    // The sources get walkSpeed 1, 2 and 3. A copy keeps that value, which later shows the source
    // it was made from.
    for (int i = 0; i < sources; ++i) {
        const std::string id = "src" + std::to_string(i);
        zombies += R"({"id": ")" + id + R"(", "name": "Source )" + std::to_string(i) + R"(", "active": false, "components": [
            {"type": "Rigidbody", "fields": {"isKinematic": true, "constraints": "FreezeRotation"}},
            {"type": "AiPlayerHealth"}, {"type": "DeactiveObject", "enabled": false},
            {"type": "AIPlayer", "fields": {"walkSpeed": )" + std::to_string(i + 1) + "}}]},";
        // The comma goes before every reference but the first, since nothing follows the last one
        // in the list. The zombie objects end in a comma because the patrol points come after
        // them.
        list += std::string(i ? "," : "") + R"({"ref": ")" + id + R"(", "component": "AIPlayer"})";
    }
    return R"({"name": "Group", "objects": [)" + zombies + R"(
      {"id": "p0", "name": "P0", "position": [10, 0, 0], "rotation": [0, 90, 0]},
      {"id": "p1", "name": "P1", "position": [0, 0, 10], "rotation": [0, 180, 0]},
      {"id": "p2", "name": "P2", "position": [-10, 0, 0], "rotation": [0, 270, 0]},
      {"id": "p3", "name": "P3", "position": [0, 0, -10]},
      {"id": "group", "name": "Group", "position": [1, 0, 1], "components": [
        {"type": "AIPlayerManager", "fields": {"activePlayer": )" + std::to_string(activePlayer) +
           R"(, "reactivePlayer": 3, "aiPlayers": [)" + list + R"(],
          "aiTargets": [{"ref": "p0"}, {"ref": "p1"}, {"ref": "p2"}, {"ref": "p3"}]}}]}]})";
}

class ZombieGroup : public EnemyTest {
protected:
    // One frame is enough for the group to make its copies. The returned pointer holds only until
    // the next Start, which replaces the engine.
    AIPlayerManager* Start(int activePlayer, int sources = 3) {
        Load(GroupScene(activePlayer, sources));
        Frames(1);
        return Get<AIPlayerManager>("group");
    }
};

TEST_F(ZombieGroup, SpawnsDrawEveryListedZombieTheLastOneIncluded) {
    // Sixty even draws from three sources miss one of them about once in ten billion runs, and
    // miss one of the four points about once in eight million, so the counts below are steady
    // despite the chance involved.
    AIPlayerManager* group = Start(60);
    ASSERT_EQ(group->listaIPlayers.size(), 60u);
    std::map<float, int> bySource;  // walkSpeed tells the source apart
    std::map<std::string, int> byPoint;
    for (const Ref<AIPlayer>& z : group->listaIPlayers) {
        ASSERT_TRUE(z);
        EXPECT_TRUE(z->gameObject()->activeSelf()) << "a copy is switched on";
        EXPECT_EQ(z->transform()->parent(), group->transform()) << "copies live under the group";
        const Vector3 p = z->transform()->position();
        // Each point lies 10 units from the origin along one axis. The group stands at (1, 0, 1),
        // so a position mistaken for a local one would put P0's copy at (11, 0, 1), with a sum of
        // 12.
        EXPECT_NEAR(std::abs(p.x) + std::abs(p.z), 10.0f, 1e-4f) << "placed on a patrol point";
        const Vector3 e = z->transform()->eulerAngles();
        // Three of the four points are turned, so a copy that took its point's rotation would show
        // up here.
        EXPECT_NEAR(e.y, 0.0f, 1e-3f) << "with no rotation";
        bySource[z->walkSpeed]++;
        byPoint[std::to_string(int(p.x)) + "," + std::to_string(int(p.z))]++;
    }
    EXPECT_EQ(bySource.size(), 3u) << "the last listed zombie is drawn too";
    EXPECT_EQ(byPoint.size(), 4u);
}

TEST_F(ZombieGroup, AOneZombieListAlwaysGivesThatZombieAndZeroSpawnsNone) {
    AIPlayerManager* group = Start(5, 1);
    ASSERT_EQ(group->listaIPlayers.size(), 5u);
    for (const Ref<AIPlayer>& z : group->listaIPlayers) EXPECT_FLOAT_EQ(z->walkSpeed, 1.0f);

    group = Start(0);
    EXPECT_TRUE(group->listaIPlayers.empty());
}

TEST_F(ZombieGroup, ThePlayersDeathFreezesTheListedZombiesOnly) {
    AIPlayerManager* group = Start(2);
    // The sources start switched off, so they are turned on first and the freeze is checked on
    // running zombies.
    for (const char* id : {"src0", "src1", "src2"}) ById(id)->SetActive(true);
    Frames(1);
    group->ChnageTarget();
    // The group keeps two lists: aiPlayers holds the sources named in the scene, and listaIPlayers
    // holds the copies made from them.
    for (const Ref<AIPlayer>& z : group->aiPlayers) EXPECT_FALSE(z->canMovement);
    for (const Ref<AIPlayer>& z : group->listaIPlayers) EXPECT_TRUE(z->canMovement) << "copies made at start are not frozen";
}

TEST_F(ZombieGroup, ARemovedZombieReturnsAtAPatrolPointWithFullHealthAndHuntsAgain) {
    AIPlayerManager* group = Start(0);
    GameObject* zombie = ById("src0");
    zombie->SetActive(true);
    Frames(1);
    auto* health = zombie->GetComponent<AiPlayerHealth>();
    auto* ai = zombie->GetComponent<AIPlayer>();
    // Five hits of 20 use up the full 100 points.
    for (int i = 0; i < 5; ++i) health->TakeDamage(20);
    // The zombie takes note of its death in its own update, so a frame has to pass before it stops
    // and its body freezes.
    Frames(1);
    ASSERT_FALSE(ai->canMovement) << "the dead zombie stopped deciding";
    EXPECT_EQ(zombie->GetComponent<Rigidbody>()->constraints(), RigidbodyConstraints::FreezeAll);
    WaitGame(10.1);
    ASSERT_FALSE(zombie->activeSelf()) << "its removal timer took it away";

    group->ReactivePlayer(ai);
    // The delay counts from the call and reactivePlayer is 3, so the zombie is still away at 2.9 s
    // and back at 3.1 s.
    WaitGame(2.9);
    EXPECT_FALSE(zombie->activeSelf());
    WaitGame(0.2);
    ASSERT_TRUE(zombie->activeSelf()) << "back reactivePlayer seconds after the call";
    EXPECT_EQ(health->currentHealth, 100);
    EXPECT_FALSE(health->isDead);
    EXPECT_TRUE(ai->canMovement);
    // A timer left on the object could take the returned zombie away again.
    EXPECT_EQ(zombie->GetComponent<DeactiveObject>(), nullptr) << "the removal timer is gone for good";
    EXPECT_EQ(zombie->GetComponent<Rigidbody>()->constraints(), RigidbodyConstraints::FreezeRotation)
        << "the body is no longer frozen";
    // Standing on one of the points, facing that point's way.
    bool onPoint = false;
    // The point is drawn at random, so any of the four is accepted. Unlike the copies made at
    // start, a returning zombie also takes the rotation of its point, so both are compared with
    // the same one.
    for (const Ref<GameObject>& p : group->aiTargets) {
        if (Vector3::Distance(p->transform()->position(), zombie->transform()->position()) < 1e-4f) {
            onPoint = true;
            EXPECT_NEAR(Quaternion::Angle(p->transform()->rotation(), zombie->transform()->rotation()), 0.0f, 0.01f);
        }
    }
    EXPECT_TRUE(onPoint);
}

TEST_F(ZombieGroup, ASecondCallBeforeTheReturnBringsBackOnlyTheNewestZombie) {
    AIPlayerManager* group = Start(0);
    GameObject* first = ById("src0");
    GameObject* second = ById("src1");
    group->ReactivePlayer(first->GetComponent<AIPlayer>());
    WaitGame(1.0);
    group->ReactivePlayer(second->GetComponent<AIPlayer>());
    // The first return is due at 3.0 s and the second at 4.0 s, and this stops at 3.1 s. The group
    // remembers a single zombie, which the second call has overwritten, so the first return
    // already brings back the second zombie.
    WaitGame(2.1);
    EXPECT_FALSE(first->activeSelf()) << "the first return acts on the newest zombie";
    EXPECT_TRUE(second->activeSelf());
    EXPECT_EQ(group->player.get(), second->GetComponent<AIPlayer>());
}

TEST_F(ZombieGroup, AnEventBindingPassesTheZombieObject) {
    AIPlayerManager* group = Start(0);
    // The method is looked up by name, so renaming it would break the binding.
    const MethodInfo* m = group->type().FindMethod("ReactivePlayer");
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->argKind, FieldKind::ObjectRef);
    // The binding passes a scene object, and the call finds the AIPlayer on it.
    m->invoke(group, nullptr, ById("src2"));
    EXPECT_EQ(group->player.get(), ById("src2")->GetComponent<AIPlayer>());
    // P0 is a bare patrol point, so the call logs one message for the missing component.
    m->invoke(group, nullptr, ById("p0"));
    EXPECT_EQ(CountLogged("carries no AIPlayer"), 1);
}

}  // namespace
}  // namespace nw::enemytest
