// The 32-layer collision matrix: symmetric, applied to bodies, triggers and the mover, and
// changeable while things touch.
#include "PhysicsTestSupport.h"

using namespace nw;
using namespace nw::test;

namespace {

TEST(Layers, MatrixIsSymmetricAndStartsAllColliding) {
    Engine engine;
    for (int a = 0; a < 32; ++a) {
        EXPECT_EQ(Physics::GetLayerCollisionMask(a), Physics::AllLayers);
        for (int b = 0; b < 32; ++b) ASSERT_FALSE(Physics::GetIgnoreLayerCollision(a, b));
    }
    // One pair of different layers and one layer against itself, so both the mirrored entry and
    // the diagonal are covered.
    Physics::IgnoreLayerCollision(3, 17);
    Physics::IgnoreLayerCollision(5, 5);
    for (int a = 0; a < 32; ++a)
        for (int b = 0; b < 32; ++b) {
            // Checks all 1024 combinations, of which three are ignored, so a write that also
            // touched a neighbouring entry would be noticed.
            const bool expected = (a == 3 && b == 17) || (a == 17 && b == 3) || (a == 5 && b == 5);
            ASSERT_EQ(Physics::GetIgnoreLayerCollision(a, b), expected) << a << "," << b;
        }
    // The mask has a set bit for each layer that still collides, so layer 17 has lost bit 3 and
    // nothing else.
    EXPECT_EQ(Physics::GetLayerCollisionMask(17), ~(1u << 3));
    // Named in the opposite order from the first call: either order must clear both entries.
    Physics::IgnoreLayerCollision(17, 3, false);
    EXPECT_FALSE(Physics::GetIgnoreLayerCollision(3, 17));

    LogCapture logs;
    // Valid layers run from 0 to 31, so these are the nearest bad values on each side. Each is
    // reported once.
    Physics::IgnoreLayerCollision(32, 1);
    Physics::IgnoreLayerCollision(-1, 1);
    EXPECT_EQ(logs.Errors(), 2);
    EXPECT_TRUE(logs.sink.Contains(LogLevel::Error, "layer 32"));
    // A query outside the range answers "not ignored".
    EXPECT_FALSE(Physics::GetIgnoreLayerCollision(40, 1));
}

TEST(Layers, IgnoredLayersPassThroughEachOtherForBodiesTriggersAndTheMover) {
    Engine engine;
    std::vector<std::string> log;
    auto* floor = Floor();
    floor->SetLayer(9);
    auto* ghost = Ball("Ghost", {0, 1, 0}, 0.3f);
    ghost->SetLayer(8);
    auto* rock = Ball("Rock", {2, 1, 0}, 0.3f);
    // Below the floor, filling y from -4 to -2, so the ghost reaches it only after passing through
    // the floor.
    auto* zone = Box("Zone", {0, -3, 0}, {2, 2, 2});
    zone->GetComponent<BoxCollider>()->isTrigger = true;
    zone->SetLayer(10);
    Listen(zone, log);
    Physics::IgnoreLayerCollision(8, 9);
    Physics::IgnoreLayerCollision(8, 10);
    auto* player = GameObject::Create("Player");
    player->SetLayer(8);
    player->transform()->SetPosition({5, 1.05f, 0});
    auto* mover = player->AddComponent<CharacterMover>();
    Steps(100);
    EXPECT_LT(ghost->transform()->position().y, -5.0f) << "fell through the floor and the zone";
    // The rock stays on the default layer and is the control: the same floor still stops it.
    EXPECT_NEAR(rock->transform()->position().y, 0.3f, 0.02f);
    EXPECT_TRUE(log.empty()) << ::testing::PrintToString(log);
    engine.Frame();
    // Unblocked, the move goes from 1.05 to 0.55. A floor that counted would have stopped it
    // almost at once.
    mover->Move({0, -0.5f, 0});
    EXPECT_FALSE(mover->isGrounded());
    EXPECT_LT(player->transform()->position().y, 0.6f);
    // Ray casts go by their own mask, not the matrix.
    EXPECT_TRUE(Physics::Raycast({0, 5, 0}, {0, -1, 0}, 10, 1u << 9));
}

TEST(Layers, ChangingTheMatrixWhileTouchingTakesEffectAtTheNextStep) {
    Engine engine;
    std::vector<std::string> log;
    auto* floor = Floor();
    floor->SetLayer(9);
    auto* crate = Box("Crate", {0, 0.5f, 0}, {1, 1, 1});
    crate->AddComponent<Rigidbody>();
    crate->SetLayer(8);
    Listen(crate, log);
    Steps(30);
    EXPECT_NEAR(crate->transform()->position().y, 0.5f, 0.02f);
    log.clear();
    Physics::IgnoreLayerCollision(8, 9);
    Steps(1);
    // One Exit and no Stay: the pair ends in the first step after the change.
    EXPECT_EQ(log, std::vector<std::string>{"Crate.CollisionExit:Floor"});
    // The crate may have gone to sleep during the 30 steps, and this keeps the fall from depending
    // on that.
    crate->GetComponent<Rigidbody>()->WakeUp();
    Steps(10);
    EXPECT_LT(crate->transform()->position().y, 0.3f) << "sinking through";
    Physics::IgnoreLayerCollision(8, 9, false);
    // Lifts the crate clear of the floor it has sunk into before the drop is repeated.
    crate->transform()->SetPosition({0, 2, 0});
    crate->GetComponent<Rigidbody>()->SetVelocity({});
    Steps(60);
    EXPECT_NEAR(crate->transform()->position().y, 0.5f, 0.02f) << "lands on it again";
    // Moving an object to another layer counts too, even for a body that has gone to sleep.
    Physics::IgnoreLayerCollision(7, 9);
    // Layer 6 still collides with the floor, so the crate can settle and fall asleep there.
    crate->SetLayer(6);
    Steps(200);
    ASSERT_TRUE(crate->GetComponent<Rigidbody>()->IsSleeping());
    // No WakeUp this time: the layer change alone has to get the sleeping body moving.
    crate->SetLayer(7);
    Steps(20);
    EXPECT_LT(crate->transform()->position().y, 0.3f);
}

TEST(Layers, SleepingBodiesFallWhenTheirSupportGoes) {
    struct Way {
        const char* name;
        std::function<void(GameObject*)> remove;
    };
    const Way ways[] = {
        {"disabled", [](GameObject* f) { f->GetComponent<BoxCollider>()->SetEnabled(false); }},
        {"inactive", [](GameObject* f) { f->SetActive(false); }},
        {"destroyed", [](GameObject* f) { DestroyImmediate(f); }},
        {"moved away", [](GameObject* f) { f->transform()->SetPosition({100, 0, 0}); }},
        {"layer ignored", [](GameObject* f) {
             // The crate is on default layer 0, so ignoring the pair 4 and 0 takes away its
             // support without moving either object.
             f->SetLayer(4);
             Physics::IgnoreLayerCollision(4, 0);
         }},
    };
    for (const Way& w : ways) {
        SCOPED_TRACE(w.name);
        Engine engine;
        auto* floor = Floor();
        auto* crate = Box("Crate", {0, 0.5f, 0}, {1, 1, 1});
        auto* rb = crate->AddComponent<Rigidbody>();
        Steps(200);
        // Without this check a crate that had never slept would fall anyway and prove nothing
        // about waking.
        ASSERT_TRUE(rb->IsSleeping());
        // After the "destroyed" row the floor pointer is dead, so nothing below may use it.
        w.remove(floor);
        // 0.4 s of free fall is nearly 0.8 m, taking the crate from 0.5 to below zero.
        Steps(20);
        EXPECT_LT(crate->transform()->position().y, 0.0f);
    }
}

}  // namespace
