// The capsule mover the way a player controller drives it: every frame it integrates gravity
// itself and passes the frame's displacement to Move.
#include "PhysicsTestSupport.h"

using namespace nw;
using namespace nw::test;

namespace {

// A minimal first-person walker: walks along `wish` at `speed`, jumps when asked.
class Walker : public Component {
public:
    // Update normalizes this, so its length has no effect: {1, 0, 1} walks at the same speed as
    // {0, 0, 1}.
    Vector3 wish;
    float speed = 3.0f;
    // Carried from frame to frame, because the mover gets plain displacements and gravity has to
    // build up here.
    float verticalSpeed = 0.0f;
    bool jump = false;
    // Update dereferences this without a check, so it must be set before the first frame;
    // MakePlayer does that.
    CharacterMover* mover = nullptr;
    void Update() override {
        const float dt = Time::deltaTime();
        // Drops the fall speed gathered while standing, yet keeps a small downward push so the
        // next Move still meets the ground. With gravity added, a 1/60 s frame asks for about (-1
        // - 0.16) / 60 = -0.019 m. The test for a negative speed leaves a rising jump alone.
        if (mover->isGrounded() && verticalSpeed < 0) verticalSpeed = -1.0f;
        // Comes after the reset so that the jump speed wins over the -1.
        if (jump && mover->isGrounded()) verticalSpeed = 5.0f;
        // Cleared whether or not the jump happened, so a request made in the air is dropped and
        // not saved for the landing.
        jump = false;
        // Gravity goes in before the move, so the first frame of a jump already travels at 5 -
        // 9.81 / 60 = 4.84 m/s, the value the jump test expects.
        verticalSpeed -= 9.81f * dt;
        mover->Move((wish.normalized() * speed + Vector3(0, verticalSpeed, 0)) * dt);
    }
};

// Plain borrowed pointers to one player's parts; nothing here deletes them, and they serve only
// while the test's engine and object exist.
struct Player {
    GameObject* go;
    CharacterMover* mover;
    Walker* walker;
    Vector3 feet() const { return go->transform()->position(); }
};

// Feet at the object's origin: capsule 2 m tall, radius 0.4, centre 1 m up.
Player MakePlayer(Vector3 feet) {
    auto* go = GameObject::Create("Player");
    go->transform()->SetPosition(feet);
    auto* mover = go->AddComponent<CharacterMover>();
    mover->radius = 0.4f;
    mover->height = 2.0f;
    mover->center = {0, 1, 0};
    auto* walker = go->AddComponent<Walker>();
    walker->mover = mover;
    return {go, mover, walker};
}

// A box from (x0, y0, z0) to (x1, y1, z1).
GameObject* Block(const char* name, Vector3 lo, Vector3 hi) { return Box(name, (lo + hi) * 0.5f, hi - lo); }

// The same as triangles: a scaled "box" mesh primitive, as level geometry usually comes.
GameObject* MeshBlock(const char* name, Vector3 lo, Vector3 hi) {
    auto* go = GameObject::Create(name);
    go->transform()->SetPosition((lo + hi) * 0.5f);
    // The scale serves as the size, which works because the primitive is a unit box about its
    // centre. A ledge from {-3, 0, 2} to {3, 0.1, 10} sits at {0, 0.05, 6} with scale {6, 0.1, 8}.
    go->transform()->SetLocalScale(hi - lo);
    go->AddComponent<MeshCollider>()->SetPrimitive("box");
    return go;
}

// The step offset is left at the mover's default, so this pins that default: 0.3 m must be climbed
// and 0.35 m must not. Changing the default means changing the table.
TEST(Mover, StepsOntoLedgesUpToStepOffsetOnly) {
    struct Case {
        float height;
        bool climbs;
    };
    for (const bool mesh : {false, true})
    for (const Case c : {Case{0.1f, true}, Case{0.2f, true}, Case{0.3f, true}, Case{0.35f, false}, Case{0.5f, false}}) {
        SCOPED_TRACE((mesh ? "mesh ledge " : "box ledge ") + std::to_string(c.height));
        // A new engine for each height and collider kind, so no ledge or player is carried over
        // from the previous case.
        Engine engine;
        if (mesh) {
            MeshBlock("Floor", {-20, -1, -20}, {20, 0, 20});
            MeshBlock("Ledge", {-3, 0, 2}, {3, c.height, 10});
        } else {
            Floor();
            Block("Ledge", {-3, 0, 2}, {3, c.height, 10});
        }
        Player p = MakePlayer({0, 0.05f, 0});
        // Lets the player drop the 5 cm it starts above the floor, so the walk begins grounded.
        engine.RunFrames(10);
        EXPECT_TRUE(p.mover->isGrounded());
        p.walker->wish = {0, 0, 1};
        engine.RunFrames(120);  // 2 s at 3 m/s: 6 m if nothing stops it
        if (c.climbs) {
            // The ledge's face is at z = 2, so passing 5 means the player climbed it and kept
            // walking on top.
            EXPECT_GT(p.feet().z, 5.0f);
            EXPECT_NEAR(p.feet().y, c.height, 0.05f) << "on top of the ledge";
            EXPECT_TRUE(p.mover->isGrounded());
        } else {
            EXPECT_NEAR(p.feet().z, 2.0f - 0.4f, 0.05f) << "stopped by the ledge's face";
            EXPECT_NEAR(p.feet().y, 0.0f, 0.05f);
            EXPECT_TRUE(p.mover->isGrounded());
            // The walker is still pushing at the face, so the latest Move must report the side
            // contact.
            EXPECT_TRUE(HasAny(p.mover->collisionFlags(), CollisionFlags::Sides));
        }
    }
}

TEST(Mover, StopsAtWallsAndSlidesAlongThemAtAnAngle) {
    for (const bool mesh : {false, true}) {
    SCOPED_TRACE(mesh ? "mesh walls" : "box walls");
    Engine engine;
    // Both builders have the same signature, so one function pointer runs the whole test against
    // boxes and then against triangles.
    auto block = mesh ? &MeshBlock : &Block;
    block("Floor", {-20, -1, -20}, {20, 0, 20});
    block("Wall", {-20, 0, 3}, {20, 3, 4});
    Player p = MakePlayer({0, 0.05f, 0});
    p.walker->wish = {0, 0, 1};
    // 1.5 s at 3 m/s would cover 4.5 m, well past the 2.6 m at which the capsule's side meets the
    // wall.
    engine.RunFrames(90);
    EXPECT_NEAR(p.feet().z, 3.0f - 0.4f, 0.03f);
    EXPECT_NEAR(p.feet().x, 0.0f, 1e-3f);
    EXPECT_TRUE(HasAny(p.mover->collisionFlags(), CollisionFlags::Sides));
    EXPECT_TRUE(HasAny(p.mover->collisionFlags(), CollisionFlags::Below));
    // The reported velocity is the motion achieved, not the motion asked for: the walker still
    // requests 3 m/s along z.
    EXPECT_NEAR(p.mover->velocity().z, 0.0f, 0.05f);

    // At 45 degrees into the wall the along-wall part survives: 3 m/s * cos 45.
    p.walker->wish = {1, 0, 1};
    // Half a second to get into the slide, so that x0 is taken at a steady speed.
    engine.RunFrames(30);
    const float x0 = p.feet().x;
    engine.RunFrames(60);
    // Sixty frames are one second, hence the division by 1.0; the expected distance is about 2.12
    // m.
    EXPECT_NEAR((p.feet().x - x0) / 1.0f, 3.0f * 0.7071f, 0.1f);
    EXPECT_NEAR(p.feet().z, 3.0f - 0.4f, 0.03f) << "never through the wall";
    EXPECT_NEAR(p.mover->velocity().x, 3.0f * 0.7071f, 0.1f);
    EXPECT_NEAR(p.mover->velocity().z, 0.0f, 0.05f);

    // Into a corner: stops dead.
    block("Side", {4, 0, -5}, {5, 3, 3.5f});
    // The slide has covered about 1.5 * 2.12 = 3.18 m, so the capsule's edge is near x = 3.58 and
    // the new block at x = 4 does not start inside it. Its far end at z = 3.5 overlaps the wall,
    // which leaves no gap in the corner.
    engine.RunFrames(90);
    EXPECT_NEAR(p.feet().x, 4.0f - 0.4f, 0.03f);
    EXPECT_NEAR(p.feet().z, 3.0f - 0.4f, 0.03f);
    EXPECT_LT(p.mover->velocity().magnitude(), 0.05f);
    }
}

TEST(Mover, ReportsGroundedStandingJumpingAndLanding) {
    Engine engine;
    Floor();
    Player p = MakePlayer({0, 1.0f, 0});  // a metre up: falls first
    engine.Frame();
    EXPECT_FALSE(p.mover->isGrounded());
    // Falling one metre takes about 0.45 s, or 27 frames, so the player has landed and settled by
    // now.
    engine.RunFrames(60);
    EXPECT_TRUE(p.mover->isGrounded());
    // Compared for equality, not with HasAny: standing on open floor must report no side or head
    // contact.
    EXPECT_EQ(p.mover->collisionFlags(), CollisionFlags::Below);
    // The mover may rest up to its skin width away from the surface, so the tolerance follows that
    // setting.
    EXPECT_NEAR(p.feet().y, 0.0f, p.mover->skinWidth + 1e-3f);
    EXPECT_LT(Vector3::Distance(p.mover->groundNormal(), Vector3::up()), 1e-3f);
    for (int i = 0; i < 30; ++i) {  // standing still stays grounded every frame
        engine.Frame();
        ASSERT_TRUE(p.mover->isGrounded()) << i;
    }
    // A one-shot request: the next Update consumes it.
    p.walker->jump = true;
    engine.Frame();
    EXPECT_FALSE(p.mover->isGrounded());
    EXPECT_NEAR(p.mover->velocity().y, 5.0f - 9.81f / 60.0f, 1e-3f) << "velocity is the displacement over the frame time";
    // Starts at 1 because the take-off frame above already counts. The limit of 200 ends the loop
    // if the player fails to land.
    int airborne = 1;
    while (!p.mover->isGrounded() && airborne < 200) {
        engine.Frame();
        ++airborne;
    }
    // 5 m/s up under 9.81: about 1.02 s in the air, 61 frames.
    EXPECT_NEAR(airborne, 61, 3);
    EXPECT_NEAR(p.feet().y, 0.0f, p.mover->skinWidth + 1e-3f);

    // Head against a low ceiling.
    Block("Ceiling", {-5, 2.5f, -5}, {5, 3, 5});
    p.walker->jump = true;
    engine.Frame();
    bool hitHead = false;
    // A free jump would rise 5 * 5 / (2 * 9.81) = 1.27 m, but there is only 0.5 m between the 2 m
    // capsule and the ceiling, so the head must hit. The flag is gathered over the frames because
    // the contact may be gone by the last one.
    for (int i = 0; i < 60; ++i) {
        engine.Frame();
        hitHead = hitHead || HasAny(p.mover->collisionFlags(), CollisionFlags::Above);
        EXPECT_LE(p.feet().y + 2.0f, 2.5f + 1e-3f);
    }
    EXPECT_TRUE(hitHead);
}

TEST(Mover, FallsOffALedgeUnderGravity) {
    Engine engine;
    Block("Platform", {-5, 1, -5}, {5, 2, 0});
    Block("Pit", {-20, -4, -20}, {20, -3, 20});
    // One metre back from the edge at z = 0, so at 2 m/s the player walks for about half a second
    // before the drop.
    Player p = MakePlayer({0, 2.05f, -1});
    engine.RunFrames(10);
    ASSERT_TRUE(p.mover->isGrounded());
    p.walker->wish = {0, 0, 1};
    p.walker->speed = 2.0f;
    float lastY = p.feet().y;
    // Holds the frame index at which the fall was noticed; -1 means not yet.
    float fallStart = -1;
    std::vector<float> ys;
    for (int i = 0; i < 120; ++i) {
        engine.Frame();
        // Needs a drop of 0.1 m as well as lost ground contact, so a brief ungrounded frame on the
        // platform does not count as the fall.
        if (!p.mover->isGrounded() && fallStart < 0 && p.feet().y < 2.0f - 0.1f) fallStart = static_cast<float>(i);
        if (fallStart >= 0) ys.push_back(p.feet().y);
        EXPECT_LE(p.feet().y, lastY + 1e-4f) << "never lifted when walking off";
        lastY = p.feet().y;
    }
    ASSERT_GE(fallStart, 0) << "went over the edge";
    EXPECT_TRUE(p.mover->isGrounded()) << "landed in the pit";
    EXPECT_NEAR(p.feet().y, -3.0f, p.mover->skinWidth + 1e-3f);
    // Free fall accelerates: each frame's drop is larger than the last until landing.
    for (size_t i = 2; i + 1 < ys.size() && ys[i + 1] > -2.9f; ++i) EXPECT_GT(ys[i - 1] - ys[i], ys[i - 2] - ys[i - 1] - 1e-4f);
}

// A ramp rising along +z at `degrees`, its surface through (0, 0, 0) going up from z = 0.
GameObject* Ramp(float degrees) {
    auto* ramp = GameObject::Create("Ramp");
    const float len = 20;
    auto* box = ramp->AddComponent<BoxCollider>();
    box->size = {6, 1, len};
    // The angle is negated because a positive turn about x would tip forward (+z) downwards.
    ramp->transform()->SetRotation(Quaternion::Euler(-degrees, 0, 0));
    // Put the top face's near edge at the origin.
    const Vector3 up = ramp->transform()->rotation() * Vector3::up();
    const Vector3 fwd = ramp->transform()->rotation() * Vector3::forward();
    // From the near top edge, the centre lies half the length along the slope and half the 1 m
    // thickness below the surface. At 20 degrees, fwd is {0, 0.342, 0.940} and up is {0, 0.940,
    // -0.342}, which gives about {0, 2.95, 9.57}.
    ramp->transform()->SetPosition(fwd * (len * 0.5f) - up * 0.5f);
    return ramp;
}

// The slope limit is the mover's default: 40 degrees must be walkable and 50 must not.
TEST(Mover, WalksUpGentleSlopesButNotSteepOnes) {
    for (float degrees : {20.0f, 40.0f, 50.0f, 60.0f}) {
        SCOPED_TRACE(std::to_string(degrees) + " degrees");
        Engine engine;
        Floor();
        Ramp(degrees);
        Player p = MakePlayer({0, 0.05f, -2});
        engine.RunFrames(10);
        p.walker->wish = {0, 0, 1};
        float highest = 0;
        for (int i = 0; i < 180; ++i) {
            engine.Frame();
            // Keeps the peak over the whole run, since a player that climbed a steep ramp and slid
            // back would look fine at the end.
            highest = std::max(highest, p.feet().y);
        }
        if (degrees <= 45.0f) {
            EXPECT_GT(p.feet().y, 2.0f) << "well up the slope";
            // The round bottom touches the slope beside its lowest point, so the feet hang 0.4 /
            // cos(angle) - 0.4 above the surface: 0.03 m at 20 degrees and 0.12 m at 40. The
            // tolerance has to cover that.
            EXPECT_NEAR(p.feet().y, std::tan(degrees * Mathf::Deg2Rad) * p.feet().z, 0.15f) << "on its surface";
            EXPECT_TRUE(p.mover->isGrounded());
        } else {
            EXPECT_LT(highest, 0.45f) << "no higher than a step";
            EXPECT_LT(p.feet().z, 0.5f);
        }
    }
}

TEST(Mover, IsPushedOutOfThingsThatMoveIntoItAndBlockedByKinematicDoors) {
    Engine engine;
    Floor();
    Player p = MakePlayer({0, 0.05f, 0});
    engine.RunFrames(5);
    // A door swings shut into the player's capsule.
    auto* door = Block("Door", {-2, 0, 0.2f}, {2, 3, 0.4f});
    door->AddComponent<Rigidbody>()->SetIsKinematic(true);
    // The walker has no wish yet, so any movement along z comes from the push. The capsule reaches
    // z = 0.4 and the door begins at 0.2, so the player must end at -0.2 or further back.
    engine.RunFrames(2);
    EXPECT_LE(p.feet().z, 0.2f - 0.4f + 1e-3f) << "pushed out of the door";
    p.walker->wish = {0, 0, 1};
    engine.RunFrames(60);
    EXPECT_LE(p.feet().z, 0.2f - 0.4f + 1e-3f) << "and cannot walk through it";
    door->transform()->SetPosition({0, 10, 0.3f});  // opened
    // One second at 3 m/s from about z = -0.2 reaches roughly 2.8 once the way is clear.
    engine.RunFrames(60);
    EXPECT_GT(p.feet().z, 2.0f);
}

TEST(Mover, MoversBlockEachOther) {
    Engine engine;
    Floor();
    Player a = MakePlayer({0, 0.05f, 0});
    Player b = MakePlayer({0, 0.05f, 3});
    a.walker->wish = {0, 0, 1};
    b.walker->wish = {0, 0, -1};
    engine.RunFrames(90);
    // The centres stop two radii apart, 0.4 + 0.4. The height check that follows makes sure that
    // neither was lifted by the contact.
    EXPECT_NEAR(b.feet().z - a.feet().z, 0.8f, 0.05f) << "capsules meet and stop";
    EXPECT_NEAR(a.feet().y, 0.0f, 0.03f);
}

TEST(Mover, IgnoresTriggersAndShovesDynamicBodies) {
    Engine engine;
    Floor();
    Block("Mist", {-2, 0, 1}, {2, 3, 2})->GetComponent<BoxCollider>()->isTrigger = true;
    auto* barrel = Ball("Barrel", {0, 0.4f, 3}, 0.4f, 5.0f);
    Player p = MakePlayer({0, 0.05f, 0});
    p.walker->wish = {0, 0, 1};
    engine.RunFrames(120);
    // Two seconds of free walking give 6 m, so this allows for some slowing by the barrel, which
    // started at z = 3.
    EXPECT_GT(p.feet().z, 4.0f) << "walked through the mist and past the barrel's spot";
    EXPECT_GT(Vector3::Distance(barrel->transform()->position(), {0, 0.4f, 3}), 0.3f) << "the barrel was shoved";
    // An upper bound, so a shove that flings the barrel away fails too.
    EXPECT_LT(barrel->GetComponent<Rigidbody>()->velocity().magnitude(), 20.0f);
}

TEST(Mover, IsAColliderForRaysButNotForRaysFromInsideIt) {
    Engine engine;
    Floor();
    Player p = MakePlayer({0, 0.05f, 0});
    engine.RunFrames(2);
    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast({0, 1, -5}, {0, 0, 1}, hit));
    EXPECT_EQ(hit.collider, p.mover);
    // The ray runs at mid-height along z and meets the capsule's straight side at z = -0.4.
    EXPECT_NEAR(hit.distance, 5.0f - 0.4f, 2e-3f);
    EXPECT_EQ(hit.transform, p.go->transform());
    // The camera sits inside the capsule: its rays see the world, not the player.
    ASSERT_TRUE(Physics::Raycast({0, 1.7f, 0}, {0, -1, 0}, hit));
    EXPECT_EQ(hit.gameObject()->name(), "Floor");
}

TEST(Mover, WithoutAShapeItMovesFreelyAndSaysWhy) {
    // Declared before the engine, so it is destroyed after it and records messages from the
    // engine's whole life.
    LogCapture logs;
    Engine engine;
    Floor();
    auto* go = GameObject::Create("Ghost");
    go->transform()->SetPosition({0, 1, 0});
    auto* mover = go->AddComponent<CharacterMover>();
    mover->radius = 0.0f;
    engine.Frame();
    // The target is below the floor on purpose: 1 - 5 = -4, while the floor's top is at 0. Without
    // a shape nothing stops the move.
    mover->Move({0, -5, 0});
    EXPECT_NEAR(go->transform()->position().y, -4.0f, 1e-5f);
    EXPECT_FALSE(mover->isGrounded());
    EXPECT_TRUE(logs.sink.Contains(LogLevel::Error, "radius 0"));
    EXPECT_TRUE(logs.sink.Contains(LogLevel::Error, "Ghost"));
    mover->Move({0, Mathf::Infinity, 0});
    EXPECT_NEAR(go->transform()->position().y, -4.0f, 1e-5f) << "a non-finite move is refused";
    // The count covers the frame and both moves, so a message repeated on every call would fail
    // here.
    EXPECT_EQ(logs.Errors(), 2);
}

}  // namespace
