// Bodies under Bullet: force modes, gravity and drag, freeze constraints, kinematic bodies,
// centre of mass of child colliders, and the pose written back to the Transform.
#include "PhysicsTestSupport.h"

using namespace nw;
using namespace nw::test;

namespace {

// Must equal the step length inside Steps, since the expected values are computed from it.
constexpr float kDt = 0.02f;

// The unnamed parameter makes callers have an engine before a body is created. Without gravity and
// angular drag, the velocity changes only through what the test applies.
Rigidbody* FloatingBody(Engine&, float mass) {
    auto* go = Ball("Body", {0, 10, 0}, 0.5f, mass);
    auto* rb = go->GetComponent<Rigidbody>();
    rb->SetUseGravity(false);
    rb->SetAngularDrag(0);
    return rb;
}

TEST(Rigidbody, ForceModesChangeVelocityAsDocumented) {
    struct Case {
        ForceMode mode;
        Vector3 amount;
        float mass;
        Vector3 before;  // right after the call
        Vector3 after;   // after one fixed step
    };
    const Vector3 v(2, 0, -1);
    // The amount is {20, 0, -10} and the mass 4. Along x, Force gives 20 / 4 * 0.02 = 0.1 and
    // Acceleration 20 * 0.02 = 0.4, both after a step; Impulse gives 20 / 4 = 5 and VelocityChange
    // 20, both at once.
    const Case cases[] = {
        {ForceMode::Force, v * 10, 4, {}, v * (10 / 4.0f * kDt)},
        {ForceMode::Acceleration, v * 10, 4, {}, v * (10 * kDt)},
        {ForceMode::Impulse, v * 10, 4, v * 2.5f, v * 2.5f},
        {ForceMode::VelocityChange, v * 10, 4, v * 10, v * 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.mode));
        Engine engine;
        Rigidbody* rb = FloatingBody(engine, c.mass);
        // Puts the body into the world without advancing time, so the force acts on a live body
        // and the velocity can be read before the first step.
        Physics::SyncTransforms();
        rb->AddForce(c.amount, c.mode);
        EXPECT_LT(Vector3::Distance(rb->velocity(), c.before), 1e-4f) << ToString(rb->velocity());
        Steps(1);
        EXPECT_LT(Vector3::Distance(rb->velocity(), c.after), 1e-4f) << ToString(rb->velocity());
        Steps(1);  // a force acts for one step only
        EXPECT_LT(Vector3::Distance(rb->velocity(), c.after), 1e-4f);
        const Vector3 p = rb->position();
        Steps(10);
        // Ten steps are 0.2 s, so the Impulse case moves 5 * 0.2 = 1 m along x.
        EXPECT_LT(Vector3::Distance(rb->position(), p + c.after * (10 * kDt)), 1e-3f) << "moves at that velocity";
    }
}

TEST(Rigidbody, TorqueAndForceAtPositionTurnTheBody) {
    Engine engine;
    Rigidbody* rb = FloatingBody(engine, 2);
    Physics::SyncTransforms();
    rb->AddTorque({0, 3, 0}, ForceMode::VelocityChange);
    EXPECT_LT(Vector3::Distance(rb->angularVelocity(), {0, 3, 0}), 1e-4f);
    // Clears the first spin, so the next check sees nothing but the effect of the off-centre push.
    rb->SetAngularVelocity({});
    // A push on the +x side along +z spins the body about -y (left-handed: +z cross +x... in
    // Bullet terms r x F = (1,0,0) x (0,0,1) = (0,-1,0)).
    rb->AddForceAtPosition({0, 0, 1}, rb->position() + Vector3(0.5f, 0, 0), ForceMode::Impulse);
    EXPECT_LT(rb->angularVelocity().y, -0.1f);
    // The offset does not weaken the linear part: an impulse of 1 on a mass of 2 gives 0.5 m/s, as
    // if pushed through the centre.
    EXPECT_NEAR(rb->velocity().z, 0.5f, 1e-4f);
}

TEST(Rigidbody, GravityAndDrag) {
    Engine engine;
    auto* go = Ball("Falling", {0, 100, 0}, 0.5f);
    auto* rb = go->GetComponent<Rigidbody>();
    Steps(50);  // one second
    EXPECT_NEAR(rb->velocity().y, -9.81f, 1e-3f);
    // Velocity is updated before position, so step n falls n * 9.81 * 0.02 * 0.02 and the 50 steps
    // sum to 50 * 51 / 2 = 1275 such parts, about 5.00 m. The exact integral would be 4.905 m,
    // outside the tolerance.
    EXPECT_NEAR(go->transform()->position().y, 100.0f - 9.81f * kDt * kDt * 50 * 51 / 2, 1e-2f) << "semi-implicit Euler";

    // Gravity is turned off so that drag is the one thing changing the velocity.
    Physics::SetGravity({0, 0, 0});
    EXPECT_LT(Vector3::Distance(Physics::gravity(), {}), 1e-6f);
    rb->SetDrag(5.0f);
    rb->SetVelocity({0, 0, 10});
    Steps(1);
    // Drag is linear per step: 10 * (1 - 5 * 0.02) = 9.
    EXPECT_NEAR(rb->velocity().z, 10.0f * (1.0f - 5.0f * kDt), 1e-3f);
    // The factor 1 - 100 * 0.02 is -1, so without a clamp at zero the body would turn round and
    // move at full speed backwards.
    rb->SetDrag(100.0f);  // more than stops it in a step
    Steps(1);
    EXPECT_NEAR(rb->velocity().z, 0.0f, 1e-5f);

    Physics::SetGravity({0, -9.81f, 0});
    // Drag has to be off again, or it would hide the pure gravity result below.
    rb->SetDrag(0);
    rb->SetUseGravity(false);
    rb->SetVelocity({});
    Steps(10);
    EXPECT_NEAR(rb->velocity().y, 0.0f, 1e-6f);
    rb->SetUseGravity(true);
    Steps(10);
    EXPECT_NEAR(rb->velocity().y, -9.81f * 10 * kDt, 1e-3f);
}

TEST(Rigidbody, FreezeConstraintsHoldTheirAxes) {
    Engine engine;
    Floor();
    // Dropped on its edge, a free box tips over; frozen rotation keeps it as it was.
    auto make = [](const char* name, float x, RigidbodyConstraints c) {
        // The boxes are made 3 m apart, so they do not touch at the start. Tilted by 30 degrees,
        // the lowest corner is 0.5 * (cos 30 + sin 30) = 0.683 below the centre, so at y = 1 they
        // begin 0.32 above the floor.
        auto* go = Box(name, {x, 1.0f, 0}, {1, 1, 1});
        go->transform()->SetRotation(Quaternion::Euler(0, 0, 30));
        auto* rb = go->AddComponent<Rigidbody>();
        rb->SetConstraints(c);
        return go;
    };
    auto* free = make("Free", -6, RigidbodyConstraints::None);
    auto* noTurn = make("NoTurn", -3, RigidbodyConstraints::FreezeRotation);
    auto* noFall = make("NoFall", 0, RigidbodyConstraints::FreezePositionY);
    // Removes one bit from the full set, so this box may move along y and in no other way.
    auto* onlyY = make("OnlyY", 3, RigidbodyConstraints::FreezeAll & ~RigidbodyConstraints::FreezePositionY);
    auto* all = make("All", 6, RigidbodyConstraints::FreezeAll);
    // Set after the constraint, so the 5 m/s along the frozen y must be dropped while the 1 m/s
    // along z stays.
    noFall->GetComponent<Rigidbody>()->SetVelocity({0, 5, 1});
    Steps(150);
    auto tilt = [](GameObject* go) { return Quaternion::Angle(go->transform()->rotation(), Quaternion::identity()); };
    // Starting from 30 degrees, the box can fall back to its old face or roll on to the next one,
    // and either counts.
    EXPECT_TRUE(tilt(free) < 1.0f || std::fabs(tilt(free) - 90.0f) < 1.0f) << "a free box settles on a face: " << tilt(free);
    EXPECT_NEAR(tilt(noTurn), 30.0f, 0.1f);
    // Balanced on the corner, the centre would rest at about 0.683, clearly below the 1.0 it
    // started from.
    EXPECT_LT(noTurn->transform()->position().y, 0.95f) << "still falls onto its corner";
    EXPECT_NEAR(noFall->transform()->position().y, 1.0f, 1e-4f);
    EXPECT_NEAR(noFall->transform()->position().z, 3.0f, 0.1f) << "moves freely along z at 1 m/s for 3 s";
    EXPECT_NEAR(onlyY->transform()->position().x, 3.0f, 1e-4f);
    EXPECT_NEAR(onlyY->transform()->position().z, 0.0f, 1e-4f);
    EXPECT_NEAR(tilt(onlyY), 30.0f, 0.1f);
    EXPECT_NEAR(all->transform()->position().y, 1.0f, 1e-4f);
    EXPECT_NEAR(tilt(all), 30.0f, 0.1f);
    // Freezing a moving body stops it on that axis at once.
    auto* rb = free->GetComponent<Rigidbody>();
    // The velocity is set first, so adding the constraint has to cancel the x part itself, without
    // waiting for a step.
    rb->SetVelocity({3, 0, 3});
    rb->SetConstraints(RigidbodyConstraints::FreezePositionX);
    EXPECT_NEAR(rb->velocity().x, 0.0f, 1e-6f);
    EXPECT_NEAR(rb->velocity().z, 3.0f, 1e-6f);
}

TEST(Rigidbody, KinematicBodyFollowsItsTransformAndPushesDynamicOnes) {
    Engine engine;
    Floor();
    // Its front face starts at x = -1.5 and the crate's back face at -0.5, so it travels 1 m
    // before touching. It is longer than the crate along z, which makes for a flat push.
    auto* pusher = Box("Pusher", {-2, 0.5f, 0}, {1, 1, 3});
    auto* krb = pusher->AddComponent<Rigidbody>();
    krb->SetIsKinematic(true);
    auto* crate = Box("Crate", {0, 0.5f, 0}, {1, 1, 1});
    crate->AddComponent<Rigidbody>();
    Steps(20);
    EXPECT_NEAR(pusher->transform()->position().y, 0.5f, 1e-6f) << "no gravity for kinematic bodies";
    for (int i = 0; i < 100; ++i) {
        // The target is built from the pose written back by the previous step, so one move must be
        // paired with one step. A hundred moves of 0.04 m go from -2 to 2.
        krb->MovePosition(pusher->transform()->position() + Vector3(2 * kDt, 0, 0));  // 2 m/s
        Steps(1);
    }
    EXPECT_NEAR(pusher->transform()->position().x, 2.0f, 1e-3f);
    // The pusher's front face ends at 2.5, which puts the crate's centre at 3.0 when they touch;
    // the limit leaves room for slight overlap.
    EXPECT_GT(crate->transform()->position().x, 2.9f) << "pushed along ahead of it";
    EXPECT_NEAR(crate->transform()->position().y, 0.5f, 0.05f);
    EXPECT_TRUE(krb->inWorld());
    krb->AddForce({0, 1000, 0}, ForceMode::Impulse);
    // The body may still report the 2 m/s it was moved at, so the bound is a little above that and
    // not zero.
    EXPECT_LT(krb->velocity().magnitude(), 2.5f) << "forces do not move kinematic bodies";
}

TEST(Rigidbody, ChildCollidersFormOneBodyAroundTheirCentreOfMass) {
    Engine engine;
    Floor();
    // A dumbbell: two balls on children, the body's object between them but off-centre.
    auto* bell = GameObject::Create("Bell");
    bell->transform()->SetPosition({0, 3, 0});
    auto* rb = bell->AddComponent<Rigidbody>();
    // One ball is at the body's own origin and the other 2 m away, so the centre of mass, halfway
    // between them, differs from the object's position.
    for (float x : {0.0f, 2.0f}) {
        auto* end = GameObject::Create("End");
        end->transform()->SetParent(bell->transform());
        end->transform()->SetLocalPosition({x, 0, 0});
        end->AddComponent<SphereCollider>()->radius = 0.5f;
    }
    // The colliders are gathered from the children when the body is built, so a sync is needed
    // before the centre of mass is read.
    Physics::SyncTransforms();
    EXPECT_LT(Vector3::Distance(rb->worldCenterOfMass(), {1, 3, 0}), 1e-4f);
    Steps(150);
    // With both balls resting on the floor, the object's origin is one radius up, because the
    // first ball sits right on it.
    EXPECT_NEAR(bell->transform()->position().y, 0.5f, 0.02f);
    EXPECT_NEAR(bell->transform()->GetChild(1)->position().y, 0.5f, 0.02f) << "lands level on both ends";
    EXPECT_NEAR(Vector3::Distance(bell->transform()->GetChild(0)->position(), bell->transform()->GetChild(1)->position()), 2.0f, 1e-4f);
    EXPECT_EQ(bell->transform()->GetChild(0)->gameObject()->GetComponent<SphereCollider>()->attachedRigidbody(), rb);
}

TEST(Rigidbody, TeleportsAndTogglesKeepTheBodyConsistent) {
    Engine engine;
    auto* go = Ball("Ball", {0, 10, 0}, 0.5f);
    auto* rb = go->GetComponent<Rigidbody>();
    Steps(10);
    const Vector3 v = rb->velocity();
    rb->SetPosition({5, 20, 5});
    // The body reports the new place at once; the Transform is checked after the next step.
    EXPECT_LT(Vector3::Distance(rb->position(), {5, 20, 5}), 1e-5f);
    Steps(1);
    EXPECT_NEAR(go->transform()->position().x, 5.0f, 1e-4f);
    EXPECT_NEAR(rb->velocity().y, v.y - 9.81f * kDt, 1e-3f) << "a teleport keeps the velocity";
    go->transform()->SetPosition({0, 50, 0});  // moving the Transform is a teleport too
    Steps(1);
    // This is the second step since v was read, so gravity has been added twice. With v.y = -1.962
    // the speed is -2.354, and one step moves the ball 0.047 m down from 50.
    EXPECT_NEAR(go->transform()->position().y, 50.0f + (v.y - 2 * 9.81f * kDt) * kDt, 1e-3f);

    rb->SetIsKinematic(true);
    Steps(5);
    // Becoming kinematic must discard the fall speed, and the height check after it shows that
    // gravity has no effect either.
    EXPECT_LT(Vector3::Distance(rb->velocity(), {}), 1e-5f);
    const float y = go->transform()->position().y;
    Steps(5);
    EXPECT_NEAR(go->transform()->position().y, y, 1e-6f);
    rb->SetIsKinematic(false);
    Steps(1);
    EXPECT_LT(go->transform()->position().y, y);

    rb->SetEnabled(false);  // the collider stays as scenery, the body stops
    EXPECT_FALSE(rb->inWorld());
    // Read while the body is out of the world, so the value comes from what the component keeps.
    const Vector3 held = rb->velocity();
    Steps(5);
    EXPECT_LT(Vector3::Distance(rb->velocity(), held), 1e-6f);
    rb->SetEnabled(true);
    Steps(1);
    EXPECT_LT(rb->velocity().y, held.y) << "resumes with the velocity it had";
}

TEST(Rigidbody, SleepsWhenResting) {
    Engine engine;
    Floor();
    auto* go = Box("Crate", {0, 0.5f, 0}, {1, 1, 1});
    auto* rb = go->AddComponent<Rigidbody>();
    // Four seconds, enough for the crate to settle and for Bullet's sleep timer to run out.
    Steps(200);
    EXPECT_TRUE(rb->IsSleeping());
    // The version changes when the Transform is written, so it reveals a write that stores the
    // same pose again.
    const uint64_t version = go->transform()->version();
    Steps(10);
    EXPECT_EQ(go->transform()->version(), version) << "a sleeping body does not touch its Transform";
    rb->AddForce({0, 5, 0}, ForceMode::VelocityChange);
    // The push must wake the body immediately, before a step is taken.
    EXPECT_FALSE(rb->IsSleeping());
    Steps(5);
    // Five steps at 5 m/s less gravity lift it about 0.44 m, so 0.6 is passed easily from a start
    // of 0.5.
    EXPECT_GT(go->transform()->position().y, 0.6f);
}

TEST(Rigidbody, SettingsLiveOnTheComponentOutsideTheWorld) {
    // No engine: a body keeps its settings and hands them over when it enters a world.
    GameObject* go = nullptr;
    {
        Engine engine;
        go = GameObject::Create("Held");
        // Made inactive before the Rigidbody is added, so the body does not enter the world and
        // the setters work on the component alone.
        go->SetActive(false);
        auto* rb = go->AddComponent<Rigidbody>();
        rb->SetMass(3);
        rb->SetVelocity({1, 2, 3});
        // The mass must be set before this: 3 / 3 adds 1 m/s along x, turning 1 into 2.
        rb->AddForce({3, 0, 0}, ForceMode::Impulse);
        EXPECT_FALSE(rb->inWorld());
        EXPECT_LT(Vector3::Distance(rb->velocity(), {2, 2, 3}), 1e-5f);
        go->SetActive(true);
        Physics::SetGravity({});
        Physics::SyncTransforms();
        EXPECT_TRUE(rb->inWorld());
        EXPECT_LT(Vector3::Distance(rb->velocity(), {2, 2, 3}), 1e-5f);
    }
}

}  // namespace

namespace {

// At 2 m a step, the positions without a sweep would be z = 2, 4, 6, which jumps over both thin
// walls. The shot must be stopped by the one at 5 and pass the one at 3.
TEST(Rigidbody, FastSmallBodiesDoNotPassThroughThinWalls) {
    Engine engine;
    Physics::SetGravity({});
    Box("Wall", {0, 0, 5}, {4, 4, 0.05f});
    auto* ghostWall = Box("GhostWall", {0, 0, 3}, {4, 4, 0.05f});
    ghostWall->SetLayer(9);
    auto* shot = Ball("Shot", {0, 0, 0}, 0.05f, 0.01f);
    shot->SetLayer(8);
    // Switches off contact between the shot's layer and the ghost wall's layer. The other wall
    // keeps its default layer, so it still stops the shot.
    Physics::IgnoreLayerCollision(8, 9);
    shot->GetComponent<Rigidbody>()->SetVelocity({0, 0, 100});  // 2 m a step
    Steps(10);
    EXPECT_LT(shot->transform()->position().z, 5.0f) << "stopped by the wall it would have skipped over";
    // The limit is beyond the ghost wall at 3, so reaching it proves that the shot went through,
    // even if it bounced back from the far wall a little.
    EXPECT_GT(shot->transform()->position().z, 3.5f) << "but not by a wall on a layer it ignores";
}

// The same pile, built the same way, ends exactly the same: runs with one seed repeat.
TEST(Rigidbody, SameSceneSameResultBitForBit) {
    auto run = [] {
        // Created inside the lambda, so the second run starts from a new world and not from what
        // the first one left.
        Engine engine;
        std::vector<std::string> log;
        Floor();
        std::vector<GameObject*> pile;
        for (int i = 0; i < 30; ++i) {
            // Odd numbers are boxes and even ones are balls, spaced 1.1 m apart in height so that
            // none start overlapping. The small sideways offsets make the pile topple and give
            // many contacts.
            auto* go = i % 2 ? Box("B", {0.1f * static_cast<float>(i % 5), 0.6f + 1.1f * static_cast<float>(i), 0.05f * static_cast<float>(i % 3)}, {1, 1, 1})
                             : Ball("S", {0.1f * static_cast<float>(i % 4), 0.6f + 1.1f * static_cast<float>(i), 0}, 0.5f);
            // Ball already adds a Rigidbody and Box does not, so this gives one to the boxes.
            if (!go->GetComponent<Rigidbody>()) go->AddComponent<Rigidbody>();
            Listen(go, log, "b" + std::to_string(i));
            pile.push_back(go);
        }
        // Goes through real frames instead of Steps, so the way frames are turned into fixed steps
        // has to repeat as well.
        engine.RunFrames(240);
        std::vector<float> out;
        for (auto* go : pile) {
            const Vector3 p = go->transform()->position();
            const Quaternion q = go->transform()->rotation();
            // Seven numbers per object, in creation order, so both runs line up element by
            // element.
            out.insert(out.end(), {p.x, p.y, p.z, q.x, q.y, q.z, q.w});
        }
        return std::make_pair(out, log);
    };
    const auto a = run(), b = run();
    // An exact comparison without tolerance: a difference in the last bit of a pose fails. The log
    // comparison below also covers the order of callbacks.
    EXPECT_EQ(a.first, b.first);
    EXPECT_EQ(a.second, b.second);
    // Two empty logs would be equal too, so this makes sure that a real number of contacts was
    // compared.
    EXPECT_GT(a.second.size(), 100u);
}

}  // namespace
