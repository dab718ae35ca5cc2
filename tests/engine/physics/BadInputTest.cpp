// Shapes and masses that make no sense are reported once, naming the object and the value, and
// keep that collider out of the world; nothing crashes and fixing the value brings it back.
#include "PhysicsTestSupport.h"

using namespace nw;
using namespace nw::test;

namespace {

// NaN compares false with every number, so a test such as radius <= 0 does not catch it. That is
// why it appears in cases of its own beside the zero and negative ones.
const float kNaN = std::numeric_limits<float>::quiet_NaN();

// make and fix must agree on the collider type: fix casts the pointer that make returned with
// static_cast, which checks nothing.
struct BadCase {
    const char* name;
    // Runs after the object has been placed at y = -0.5, so a make that sets the transform
    // overrides that placement.
    std::function<Collider*(GameObject*)> make;  // builds the bad collider on the object
    // Must leave a shape the ball can land on near the origin, because the second half of the loop
    // drops the ball on it again.
    std::function<void(Collider*)> fix;
    // Matched as a substring, so the rows also pin down how numbers are printed, such as "size (1,
    // 0, 1)" without decimals.
    const char* says;  // text the error must contain
};

TEST(BadInput, DegenerateShapesAreReportedAndLeftOut) {
    // Most rows damage a field of the collider, but the scale and position rows damage the
    // transform and leave the collider at its defaults. The mesh rows are all repaired by
    // switching to the plane primitive, which is why the landing height is not the same for every
    // row.
    const BadCase cases[] = {
        {"box zero size", [](GameObject* g) { auto* b = g->AddComponent<BoxCollider>(); b->size = {1, 0, 1}; return b; },
         [](Collider* c) { static_cast<BoxCollider*>(c)->size = {1, 1, 1}; }, "size (1, 0, 1)"},
        {"box negative size", [](GameObject* g) { auto* b = g->AddComponent<BoxCollider>(); b->size = {-2, 1, 1}; return b; },
         [](Collider* c) { static_cast<BoxCollider*>(c)->size = {2, 1, 1}; }, "size (-2, 1, 1)"},
        {"box NaN size", [](GameObject* g) { auto* b = g->AddComponent<BoxCollider>(); b->size = {1, kNaN, 1}; return b; },
         [](Collider* c) { static_cast<BoxCollider*>(c)->size = {1, 1, 1}; }, "nan"},
        {"box flattened by scale", [](GameObject* g) { g->transform()->SetLocalScale({1, 1, 0}); return g->AddComponent<BoxCollider>(); },
         [](Collider* c) { c->transform()->SetLocalScale({1, 1, 1}); }, "scale (1, 1, 0)"},
        {"sphere zero radius", [](GameObject* g) { auto* s = g->AddComponent<SphereCollider>(); s->radius = 0; return s; },
         [](Collider* c) { static_cast<SphereCollider*>(c)->radius = 0.5f; }, "radius 0"},
        {"sphere NaN radius", [](GameObject* g) { auto* s = g->AddComponent<SphereCollider>(); s->radius = kNaN; return s; },
         [](Collider* c) { static_cast<SphereCollider*>(c)->radius = 0.5f; }, "radius nan"},
        {"capsule negative radius", [](GameObject* g) { auto* s = g->AddComponent<CapsuleCollider>(); s->radius = -1; return s; },
         [](Collider* c) { static_cast<CapsuleCollider*>(c)->radius = 0.5f; }, "radius -1"},
        {"capsule zero height", [](GameObject* g) { auto* s = g->AddComponent<CapsuleCollider>(); s->height = 0; return s; },
         [](Collider* c) { static_cast<CapsuleCollider*>(c)->height = 2; }, "height 0"},
        {"capsule infinite height", [](GameObject* g) { auto* s = g->AddComponent<CapsuleCollider>(); s->height = Mathf::Infinity; return s; },
         [](Collider* c) { static_cast<CapsuleCollider*>(c)->height = 2; }, "height inf"},
        {"capsule bad direction", [](GameObject* g) { auto* s = g->AddComponent<CapsuleCollider>(); s->direction = 5; return s; },
         [](Collider* c) { static_cast<CapsuleCollider*>(c)->direction = 1; }, "direction 5"},
        {"centre NaN", [](GameObject* g) { auto* b = g->AddComponent<BoxCollider>(); b->center = {kNaN, 0, 0}; return b; },
         [](Collider* c) { c->center = {}; }, "center (nan, 0, 0)"},
        {"mesh index out of range", [](GameObject* g) { auto* m = g->AddComponent<MeshCollider>(); m->SetMesh({{0, 0, 0}, {1, 0, 0}, {0, 0, 1}}, {0, 1, 7}); return m; },
         [](Collider* c) { static_cast<MeshCollider*>(c)->SetPrimitive("plane"); }, "triangle index 7"},
        {"mesh ragged indices", [](GameObject* g) { auto* m = g->AddComponent<MeshCollider>(); m->SetMesh({{0, 0, 0}, {1, 0, 0}, {0, 0, 1}}, {0, 1}); return m; },
         [](Collider* c) { static_cast<MeshCollider*>(c)->SetPrimitive("plane"); }, "not a multiple of 3"},
        {"mesh empty", [](GameObject* g) { return g->AddComponent<MeshCollider>(); },
         [](Collider* c) { static_cast<MeshCollider*>(c)->SetPrimitive("plane"); }, "no triangles"},
        {"mesh flat triangles", [](GameObject* g) { auto* m = g->AddComponent<MeshCollider>(); m->SetMesh({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}}, {0, 1, 2}); return m; },
         [](Collider* c) { static_cast<MeshCollider*>(c)->SetPrimitive("plane"); }, "zero area"},
        {"mesh unknown primitive", [](GameObject* g) { auto* m = g->AddComponent<MeshCollider>(); m->SetPrimitive("teapot"); return m; },
         [](Collider* c) { static_cast<MeshCollider*>(c)->SetPrimitive("plane"); }, "\"teapot\""},
        {"position NaN", [](GameObject* g) { g->transform()->SetPosition({0, kNaN, 0}); return g->AddComponent<BoxCollider>(); },
         [](Collider* c) { c->transform()->SetPosition({0, -0.5f, 0}); }, "not finite"},
    };
    // Each row gets its own log capture and engine, so error counts start from zero. The capture
    // is declared first and is therefore destroyed last, after the engine.
    for (const BadCase& c : cases) {
        SCOPED_TRACE(c.name);
        LogCapture logs;
        Engine engine;
        auto* go = GameObject::Create("BrokenFloor");
        // A unit box centred here has its top at -0.5 + 0.5 = 0. This has to come before make, or
        // it would overwrite the NaN position of the last row.
        go->transform()->SetPosition({0, -0.5f, 0});
        Collider* bad = c.make(go);
        auto* ball = Ball("Ball", {0, 1, 0}, 0.25f);
        // About one second of free fall from y = 1 covers some 4.9 m, so a ball that meets nothing
        // is well below the -1 limit.
        engine.RunFrames(60);
        EXPECT_FALSE(bad->inWorld());
        EXPECT_LT(ball->transform()->position().y, -1.0f) << "fell through what is not there";
        // The ray is offset so that it cannot hit the ball instead: it passes sqrt(0.2² + 0.2²) =
        // 0.28 from the ball's centre line, outside its 0.25 radius.
        EXPECT_FALSE(Physics::Raycast({0.2f, 5, 0.2f}, {0, -1, 0}, 20)) << "rays do not see it";
        // An ASSERT because the next line reads the last log entry and needs one to exist. A
        // failure here ends the whole test, so later rows do not run.
        ASSERT_EQ(logs.Errors(), 1) << "reported once, not every step";
        const LogEntry e = logs.sink.Entries().back();
        EXPECT_NE(e.message.find(c.says), std::string::npos) << e.message;
        EXPECT_NE(e.message.find("BrokenFloor"), std::string::npos) << e.message;
        EXPECT_NE(e.message.find(bad->type().name), std::string::npos) << e.message;

        c.fix(bad);
        ball->transform()->SetPosition({0, 1, 0});
        // After the first drop the ball is moving down at nearly 10 m/s. Clearing that makes the
        // second drop start from rest like the first.
        ball->GetComponent<Rigidbody>()->SetVelocity({});
        engine.RunFrames(90);
        EXPECT_TRUE(bad->inWorld());
        // The ball's centre rests at 0.25 on the unit box and at -0.5 + 0.25 = -0.25 on the plane,
        // so -0.3 is just under the lower of the two.
        EXPECT_GT(ball->transform()->position().y, -0.3f) << "lands on it once fixed (box top at 0, plane at -0.5)";
        // The count is cumulative, so it also shows that the repair itself logged no further
        // error.
        EXPECT_EQ(logs.Errors(), 1);
    }
}

TEST(BadInput, BadMassesKeepTheBodyAndItsCollidersOut) {
    for (float mass : {0.0f, -3.0f, kNaN}) {
        SCOPED_TRACE(mass);
        LogCapture logs;
        Engine engine;
        Floor();
        // The crate hangs between the floor and the ball, filling y from 2.5 to 3.5. If its
        // collider were in the world, the ball dropped from y = 5 would land on it.
        auto* crate = Box("Crate", {0, 3, 0}, {1, 1, 1});
        auto* rb = crate->AddComponent<Rigidbody>();
        rb->SetMass(mass);
        auto* ball = Ball("Ball", {0, 5, 0}, 0.25f);
        // Two seconds is ample: the ball's fall from 5 to 0.25 takes just under one.
        engine.RunFrames(120);
        EXPECT_FALSE(rb->inWorld());
        // The tolerance is far smaller than the drop of even a single step, so the crate must not
        // have been simulated at all.
        EXPECT_NEAR(crate->transform()->position().y, 3.0f, 1e-6f) << "not simulated";
        EXPECT_NEAR(ball->transform()->position().y, 0.25f, 0.02f) << "fell through the crate onto the floor";
        ASSERT_EQ(logs.Errors(), 1);
        EXPECT_NE(logs.sink.Entries()[0].message.find("mass"), std::string::npos);
        EXPECT_NE(logs.sink.Entries()[0].message.find("Crate"), std::string::npos);
        rb->AddForce({0, 10, 0});  // harmless while out
        // Clears the space under the crate, so that it comes down on the floor and not on the
        // ball.
        ball->transform()->SetPosition({5, 0.25f, 0});
        // A valid mass is all it takes to bring the body in; nothing is added again or re-enabled.
        // The 2.5 m drop then takes about 0.7 s of the 60 frames.
        rb->SetMass(2);
        engine.RunFrames(60);
        EXPECT_TRUE(rb->inWorld());
        EXPECT_NEAR(crate->transform()->position().y, 0.5f, 0.05f);
    }
}

TEST(BadInput, NonFiniteValuesFromCodeAreRefused) {
    LogCapture logs;
    Engine engine;
    auto* ball = Ball("Ball", {0, 1, 0}, 0.25f);
    auto* rb = ball->GetComponent<Rigidbody>();
    // A frame runs first, so the setters act on a body the engine has already processed.
    engine.Frame();
    rb->SetVelocity({kNaN, 0, 0});
    rb->AddForce({0, Mathf::Infinity, 0});
    rb->AddTorque({kNaN, 0, 0});
    rb->SetAngularVelocity({0, kNaN, 0});
    Physics::SetGravity({0, kNaN, 0});
    // One error for each of the five calls above, even where only one component is bad.
    EXPECT_EQ(logs.Errors(), 5);
    // Running on shows that none of the refused values reached the simulation, where a NaN would
    // have spread into the position.
    engine.RunFrames(10);
    EXPECT_TRUE(std::isfinite(ball->transform()->position().y));
    EXPECT_NEAR(Physics::gravity().y, -9.81f, 1e-6f);
    RaycastHit hit;
    EXPECT_FALSE(Physics::Raycast({kNaN, 0, 0}, {0, -1, 0}, hit));
    // With a proper downward direction this ray would hit the ball, which is still near y = 0.86
    // after ten frames.
    EXPECT_FALSE(Physics::Raycast({0, 5, 0}, {0, kNaN, 0}, hit));
    EXPECT_TRUE(Physics::OverlapSphere({0, 0, 0}, kNaN).empty());
    // A sphere of radius 1 here would reach the ball, so the empty result comes from the negative
    // radius and not from an empty spot.
    EXPECT_TRUE(Physics::OverlapSphere({0, 0, 0}, -1).empty());
}

}  // namespace
