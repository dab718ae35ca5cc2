// Ray casts and overlap queries against real Bullet shapes: length, layer masks, triggers,
// what each hit reports, and rays that start inside or meet a mesh from behind.
#include "PhysicsTestSupport.h"

using namespace nw;
using namespace nw::test;

namespace {

// Google Test builds a new fixture for each test, so a test may move, disable or destroy objects
// without affecting the others. The engine is a member and therefore exists before SetUp creates
// the scene.
class RaycastScene : public ::testing::Test {
protected:
    Engine engine;
    GameObject *wall = nullptr, *ball = nullptr, *pillar = nullptr, *zone = nullptr, *glass = nullptr, *ground = nullptr,
               *crate = nullptr;
    void SetUp() override {
        // Along +z from the origin: a trigger zone, a glass pane on layer 8, a wall; a ball and
        // a pillar off to the side; a mesh floor below; a crate on a rigidbody up high.
        zone = Box("Zone", {0, 0, 3}, {2, 2, 1});
        zone->GetComponent<BoxCollider>()->isTrigger = true;
        // Only 0.1 thick, so the face towards the origin is at z = 5.95, the distance the ray
        // cases expect.
        glass = Box("Glass", {0, 0, 6}, {2, 2, 0.1f});
        glass->SetLayer(8);
        wall = Box("Wall", {0, 0, 10}, {4, 4, 1});
        ball = Ball("Ball", {5, 0, 0}, 0.5f);
        // Kinematic so that the ball keeps its place when a test runs a fixed step, yet still has
        // a body.
        ball->GetComponent<Rigidbody>()->SetIsKinematic(true);
        pillar = GameObject::Create("Pillar");
        pillar->transform()->SetPosition({-5, 0, 0});
        pillar->transform()->SetRotation(Quaternion::Euler(0, 0, 90));  // lying along x
        auto* cap = pillar->AddComponent<CapsuleCollider>();
        cap->radius = 0.25f;
        // The height includes the round ends: the capsule reaches from x = -6 to -4, and its
        // straight part from -5.75 to -4.25.
        cap->height = 2.0f;
        ground = GameObject::Create("Ground");
        ground->transform()->SetPosition({0, -3, 0});
        ground->AddComponent<MeshCollider>()->SetPrimitive("plane");
        auto* diamond = Box("Diamond", {10, 0, 0}, {1, 1, 1});
        // Turned an eighth of a circle, it shows an edge to rays along z, and its faces have
        // normals halfway between x and z.
        diamond->transform()->SetRotation(Quaternion::Euler(0, 45, 0));
        crate = GameObject::Create("Crate");
        crate->transform()->SetPosition({0, 20, 0});
        crate->AddComponent<Rigidbody>()->SetIsKinematic(true);
        auto* lid = GameObject::Create("Lid");
        // The collider sits on a child while the Rigidbody is on the crate, so hits must tell the
        // two apart. The lid's centre ends up at y = 21 and its top at 21.1.
        lid->transform()->SetParent(crate->transform());
        lid->transform()->SetLocalPosition({0, 1, 0});
        lid->AddComponent<BoxCollider>()->size = {1, 0.2f, 1};
    }
};

// When expected is empty, the distance and normal are not looked at.
struct RayCase {
    const char* name;
    Vector3 origin, direction;
    float maxDistance;
    uint32_t mask;
    bool triggers;
    const char* expected;  // object hit, or "" for none
    float distance;
    Vector3 normal;
};

TEST_F(RaycastScene, ClosestHitHonoursLengthMaskAndTriggers) {
    // Masks hold one bit per layer, so clearing bit 8 leaves every layer but the glass.
    const uint32_t all = Physics::AllLayers, noGlass = ~(1u << 8);
    // Expected values follow from the geometry. For the grazing ray at y = 0.49, the sphere of
    // radius 0.5 is entered sqrt(0.25 - 0.2401) = 0.0995 before its centre, giving 5 - 0.0995 =
    // 4.9005 and the normal {-0.0995, 0.49, 0} / 0.5. The slanted ray aims at the capsule's axis,
    // so it travels 3 * sqrt(2) - 0.25 = 3.9926. The turned box has a half diagonal of 0.7071; 0.2
    // off its centre the face is at z = -0.5071, which is 4.4929 from the start.
    const RayCase cases[] = {
        {"glass first", {0, 0, 0}, {0, 0, 1}, Mathf::Infinity, all, false, "Glass", 5.95f, {0, 0, -1}},
        {"glass masked out", {0, 0, 0}, {0, 0, 1}, Mathf::Infinity, noGlass, false, "Wall", 9.5f, {0, 0, -1}},
        {"only the glass layer", {0, 0, 0}, {0, 0, 1}, 100, 1u << 8, false, "Glass", 5.95f, {0, 0, -1}},
        {"trigger when asked", {0, 0, 0}, {0, 0, 1}, Mathf::Infinity, all, true, "Zone", 2.5f, {0, 0, -1}},
        {"too short for the glass", {0, 0, 0}, {0, 0, 1}, 5.9f, all, false, "", 0, {}},
        {"too short even for the zone", {0, 0, 0}, {0, 0, 1}, 2.4f, all, true, "", 0, {}},
        {"unnormalised direction", {0, 0, 0}, {0, 0, 7}, 6.0f, all, false, "Glass", 5.95f, {0, 0, -1}},
        {"sphere", {0, 0, 0}, {1, 0, 0}, 10, all, false, "Ball", 4.5f, {-1, 0, 0}},
        {"turned capsule end", {0, 0, 0}, {-1, 0, 0}, 10, all, false, "Pillar", 4.0f, {1, 0, 0}},
        {"capsule side from above", {-5, 5, 0}, {0, -1, 0}, 10, all, false, "Pillar", 4.75f, {0, 1, 0}},
        {"capsule side across", {-5.5f, 0, -5}, {0, 0, 1}, 10, all, false, "Pillar", 4.75f, {0, 0, -1}},
        {"capsule slanted onto the side", {-5.2f, 3, -3}, {0, -1, 1}, 10, all, false, "Pillar", 3.9926f, {0, 0.7071f, -0.7071f}},
        {"turned box face", {10.2f, 0, -5}, {0, 0, 1}, 10, all, false, "Diamond", 4.4929f, {0.7071f, 0, -0.7071f}},
        {"grazing the sphere", {0, 0.49f, 0}, {1, 0, 0}, 10, all, false, "Ball", 4.9005f, {-0.199f, 0.98f, 0}},
        {"just over the sphere", {0, 0.51f, 0}, {1, 0, 0}, 10, all, false, "", 0, {}},
        {"mesh floor from above", {1, 0, 1}, {0, -1, 0}, 10, all, false, "Ground", 3.0f, {0, 1, 0}},
        {"mesh floor from below", {1, -5, 1}, {0, 1, 0}, 10, all, false, "", 0, {}},
        {"body part on a child", {0, 30, 0}, {0, -1, 0}, 20, all, false, "Lid", 8.9f, {0, 1, 0}},
        {"away from everything", {0, 0, 0}, {0, 1, 1}, Mathf::Infinity, all, false, "", 0, {}},
        {"zero direction", {0, 0, 0}, {0, 0, 0}, 10, all, true, "", 0, {}},
        {"starts inside the wall", {0, 0, 10}, {0, 0, 1}, 10, all, false, "", 0, {}},
        {"starts inside the ball, leaves it", {5, 0, 0}, {-1, 0, 0}, 4, all, false, "", 0, {}},
    };
    for (const RayCase& c : cases) {
        SCOPED_TRACE(c.name);
        RaycastHit hit;
        const bool found = Physics::Raycast(c.origin, c.direction, hit, c.maxDistance, c.mask, c.triggers);
        // The overload without a hit result must agree with the one that fills it, misses
        // included.
        EXPECT_EQ(Physics::Raycast(c.origin, c.direction, c.maxDistance, c.mask, c.triggers), found);
        if (std::string(c.expected).empty()) {
            EXPECT_FALSE(found) << "hit " << (hit.collider ? hit.collider->gameObject()->name() : "?");
            continue;
        }
        // Stops the test here on a miss, because the lines below read through the hit's collider.
        ASSERT_TRUE(found);
        EXPECT_EQ(hit.gameObject()->name(), c.expected);
        EXPECT_NEAR(hit.distance, c.distance, 2e-3f);
        EXPECT_LT(Vector3::Distance(hit.normal, c.normal), 1e-2f) << ToString(hit.normal);
        // Distance is in world units whatever the direction's length, so the point is rebuilt from
        // the normalized direction. The case with direction {0, 0, 7} would expose a distance
        // counted in multiples of the given vector.
        EXPECT_LT(Vector3::Distance(hit.point, c.origin + c.direction.normalized() * hit.distance), 1e-4f);
    }
}

TEST_F(RaycastScene, HitNamesColliderBodyAndTransform) {
    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast({0, 30, 0}, {0, -1, 0}, hit));
    EXPECT_EQ(hit.collider, crate->transform()->GetChild(0)->gameObject()->GetComponent<BoxCollider>());
    EXPECT_EQ(hit.rigidbody, crate->GetComponent<Rigidbody>());
    EXPECT_EQ(hit.transform, crate->transform()) << "a body's hits name the body's transform";
    // Comes from behind the wall, so the hit is on the far face at 10 + 0.5. The wall has no body,
    // so the hit falls back to the collider's own transform.
    ASSERT_TRUE(Physics::Raycast({0, 0, 20}, {0, 0, -1}, hit));
    EXPECT_EQ(hit.collider, wall->GetComponent<BoxCollider>());
    EXPECT_EQ(hit.rigidbody, nullptr);
    EXPECT_EQ(hit.transform, wall->transform());
    EXPECT_NEAR(hit.point.z, 10.5f, 1e-3f);
}

TEST_F(RaycastScene, QueriesSeeChangesMadeThisFrame) {
    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast({0, 0, 0}, {1, 0, 0}, hit, 10));
    // No step or sync follows, so the next ray must pick up the move by itself: 8 - 0.5 = 7.5.
    ball->transform()->SetPosition({8, 0, 0});
    ASSERT_TRUE(Physics::Raycast({0, 0, 0}, {1, 0, 0}, hit, 10));
    EXPECT_NEAR(hit.distance, 7.5f, 2e-3f);
    // Shape edits are taken at the next step, or at once on request.
    ball->GetComponent<SphereCollider>()->radius = 1.0f;
    ASSERT_TRUE(Physics::Raycast({0, 0, 0}, {1, 0, 0}, hit, 10));
    // Still the old radius: the edit to 1.0 has not reached the shape yet.
    EXPECT_NEAR(hit.distance, 7.5f, 2e-3f);
    Physics::SyncTransforms();
    ASSERT_TRUE(Physics::Raycast({0, 0, 0}, {1, 0, 0}, hit, 10));
    // After the sync the ball's near side is at 8 - 1 = 7.
    EXPECT_NEAR(hit.distance, 7.0f, 2e-3f);
    ball->GetComponent<SphereCollider>()->radius = 0.5f;
    // The other way to apply a shape edit: a fixed step takes it in as well.
    Sys().FixedStep(0.02f);
    ASSERT_TRUE(Physics::Raycast({0, 0, 0}, {1, 0, 0}, hit, 10));
    EXPECT_NEAR(hit.distance, 7.5f, 2e-3f);
    wall->GetComponent<BoxCollider>()->SetEnabled(false);
    // The mask leaves out the glass and triggers are off by default, so the wall is the one thing
    // this ray could hit. That makes it a plain probe for the wall's presence below.
    EXPECT_FALSE(Physics::Raycast({0, 0, 0}, {0, 0, 1}, hit, 20, ~(1u << 8)));
    wall->GetComponent<BoxCollider>()->SetEnabled(true);
    wall->SetActive(false);
    EXPECT_FALSE(Physics::Raycast({0, 0, 0}, {0, 0, 1}, hit, 20, ~(1u << 8)));
    wall->SetActive(true);
    EXPECT_TRUE(Physics::Raycast({0, 0, 0}, {0, 0, 1}, hit, 20, ~(1u << 8)));
    // The wall pointer dangles from here on and must not be used again.
    DestroyImmediate(wall);
    EXPECT_FALSE(Physics::Raycast({0, 0, 0}, {0, 0, 1}, hit, 20, ~(1u << 8)));
}

TEST_F(RaycastScene, RaycastAllListsEachColliderOnceNearestFirst) {
    // Starting at z = -1, the near faces are 3.5, 6.95 and 10.5 away.
    const auto hits = Physics::RaycastAll({0, 0, -1}, {0, 0, 1}, Mathf::Infinity, Physics::AllLayers, true);
    std::vector<std::string> names;
    for (const auto& h : hits) names.push_back(h.gameObject()->name());
    EXPECT_EQ(names, (std::vector<std::string>{"Zone", "Glass", "Wall"}));
    for (size_t i = 1; i < hits.size(); ++i) EXPECT_LT(hits[i - 1].distance, hits[i].distance);
    // Triggers are off by default, so the zone does not count although it is in range. A length of
    // 6 stops short of the glass at 6.95, and 7 reaches it.
    EXPECT_EQ(Physics::RaycastAll({0, 0, -1}, {0, 0, 1}, 6.0f).size(), 0u);
    EXPECT_EQ(Physics::RaycastAll({0, 0, -1}, {0, 0, 1}, 7.0f).size(), 1u);
}

TEST_F(RaycastScene, OverlapSphereFindsTouchingColliders) {
    auto names = [](const std::vector<Collider*>& cs) {
        std::vector<std::string> out;
        for (Collider* c : cs) out.push_back(c->gameObject()->name());
        // Sorted so that the checks do not depend on the order in which the query returns
        // colliders.
        std::sort(out.begin(), out.end());
        return out;
    };
    using V = std::vector<std::string>;
    // The sphere reaches z = 6.0, past the glass face at 5.95; with radius 0.4 it ends at 5.9 and
    // misses.
    EXPECT_EQ(names(Physics::OverlapSphere({0, 0, 5.5f}, 0.5f)), V{"Glass"});
    EXPECT_EQ(names(Physics::OverlapSphere({0, 0, 5.5f}, 0.4f)), V{});
    // Covers z from 2.9 to 6.1, so it touches both the zone (2.5 to 3.5) and the glass.
    EXPECT_EQ(names(Physics::OverlapSphere({0, 0, 4.5f}, 1.6f)), V{"Glass"}) << "triggers only when asked";
    // The extra parentheses keep the macro from splitting its arguments at the comma inside the
    // braces.
    EXPECT_EQ(names(Physics::OverlapSphere({0, 0, 4.5f}, 1.6f, Physics::AllLayers, true)), (V{"Glass", "Zone"}));
    EXPECT_EQ(names(Physics::OverlapSphere({0, 0, 4.5f}, 1.6f, ~(1u << 8), true)), V{"Zone"});
    // Differs from Raycast, which reports nothing when it starts inside the wall.
    EXPECT_EQ(names(Physics::OverlapSphere({0, 0, 10}, 0.1f)), V{"Wall"}) << "inside counts";
    EXPECT_EQ(names(Physics::OverlapSphere({3, -2.5f, 3}, 0.6f)), V{"Ground"});
    EXPECT_EQ(names(Physics::OverlapSphere({3, -2.5f, 3}, 0.4f)), V{});
    // Tests the round end: the cap's centre is at x = -5.75, so the point is sqrt(0.15^2 + 0.3^2)
    // = 0.335 away, which leaves a gap of 0.085 to the surface, less than the radius of 0.1.
    EXPECT_EQ(names(Physics::OverlapSphere({-5.9f, 0, 0.3f}, 0.1f)), V{"Pillar"});
    EXPECT_EQ(names(Physics::OverlapSphere({0, 21.2f, 0}, 0.15f)), V{"Lid"});
    EXPECT_TRUE(Physics::CheckSphere({5, 0, 0}, 0.1f));
    EXPECT_FALSE(Physics::CheckSphere({5, 2, 0}, 0.1f));
}

// A plain TEST, because the fixture would already have created an engine.
TEST(Raycast, NothingWithoutAnEngineOrColliders) {
    RaycastHit hit;
    // Runs before any engine exists, so the query has to cope with there being no physics system
    // and report no hit.
    EXPECT_FALSE(Physics::Raycast({0, 0, 0}, {0, 0, 1}, hit));
    Engine engine;
    EXPECT_FALSE(Physics::Raycast({0, 0, 0}, {0, 0, 1}, hit));
    EXPECT_TRUE(Physics::OverlapSphere({0, 0, 0}, 100).empty());
}

}  // namespace
