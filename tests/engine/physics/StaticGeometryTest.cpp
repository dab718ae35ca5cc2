// The scenery triangles the navigation bake reads: which colliders count, where their
// triangles land in the world and which way they face.
#include <gtest/gtest.h>

#include <set>

#include "engine/physics/BoxCollider.h"
#include "engine/physics/CapsuleCollider.h"
#include "engine/physics/CharacterMover.h"
#include "engine/physics/MeshCollider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/SphereCollider.h"
#include "engine/physics/StaticGeometry.h"
#include "engine/scene/GameObject.h"
#include "engine/time/Engine.h"

using namespace nw;

namespace {

// Gathers the world-space triangles that colliders yield and checks their number, position and
// facing. Soup holds a vertex list and an index list, three indices to a triangle, and derives
// normals and midpoints from them. Most tests fill one through Collect, which asks for the whole
// scene under a layer mask; the round shapes are asked for one collider at a time. Facing depends
// on the order of a triangle's indices, so the checks compare the normal with a direction known to
// point out of the shape.
struct Soup {
    std::vector<Vector3> v;
    std::vector<int> i;
    size_t triangles() const { return i.size() / 3; }
    // The result is not normalized: its length is twice the triangle's area and its direction
    // follows the index order. Swapping two indices reverses it, and a triangle with no area gives
    // zero, which also fails the strict checks against 0.
    Vector3 Normal(size_t t) const {
        const Vector3 a = v[static_cast<size_t>(i[3 * t])], b = v[static_cast<size_t>(i[3 * t + 1])], c = v[static_cast<size_t>(i[3 * t + 2])];
        return Vector3::Cross(b - a, c - a);
    }
    Vector3 Mid(size_t t) const {
        return (v[static_cast<size_t>(i[3 * t])] + v[static_cast<size_t>(i[3 * t + 1])] + v[static_cast<size_t>(i[3 * t + 2])]) / 3.0f;
    }
};

// The collector appends to what it is given, so each call starts from an empty Soup. The default
// mask has every layer bit set.
Soup Collect(uint32_t mask = 0xFFFFFFFF) {
    Soup s;
    CollectStaticGeometry(s.v, s.i, mask);
    return s;
}

// Every triangle faces away from `inside`.
void ExpectOutward(const Soup& s, Vector3 inside) {
    // This works for convex shapes with a point in their interior: the way from that point to a
    // triangle's midpoint then leaves through the surface, so an outward normal has a positive dot
    // product with it.
    for (size_t t = 0; t < s.triangles(); ++t)
        EXPECT_GT(Vector3::Dot(s.Normal(t), s.Mid(t) - inside), 0.0f) << "triangle " << t << " faces inwards";
}

TEST(StaticGeometry, BoxGivesTwelveOutwardTrianglesAtItsWorldCorners) {
    Engine engine;
    auto* go = GameObject::Create("Crate");
    go->transform()->SetPosition({3, 1, -2});
    go->transform()->SetRotation(Quaternion::Euler(0, 90, 0));
    go->transform()->SetLocalScale({2, 1, 1});
    auto* box = go->AddComponent<BoxCollider>();
    box->size = {1, 2, 4};
    box->center = {0, 1, 0};

    const Soup s = Collect();
    ASSERT_EQ(s.triangles(), 12u);
    // The centre (0, 1, 0) lies on the axis of the turn and y is unscaled, so this is (3, 2, -2).
    // The size after scaling is 2 by 2 by 4, and the turn puts the 4 along world x, hence the half
    // sizes 2, 1 and 1 below.
    const Vector3 mid = go->transform()->TransformPoint(box->center);
    ExpectOutward(s, mid);
    // Turned 90 degrees about y: local x (2 long after scale) runs along world -z, local z along x.
    std::set<std::tuple<int, int, int>> corners;
    // Rounding to whole tenths absorbs the float error of the rotation. The set merges repeated
    // vertices, so the check holds whether faces share corners or have their own.
    for (const Vector3& p : s.v) corners.insert({Mathf::RoundToInt(p.x * 10), Mathf::RoundToInt(p.y * 10), Mathf::RoundToInt(p.z * 10)});
    std::set<std::tuple<int, int, int>> expected;
    for (float dx : {-2.0f, 2.0f})
        for (float dy : {-1.0f, 1.0f})
            for (float dz : {-1.0f, 1.0f}) expected.insert({Mathf::RoundToInt((mid.x + dx) * 10), Mathf::RoundToInt((mid.y + dy) * 10), Mathf::RoundToInt((mid.z + dz) * 10)});
    EXPECT_EQ(corners, expected);
}

TEST(StaticGeometry, RoundShapesLieOnTheirSurfaceAndFaceOut) {
    Engine engine;
    auto* ball = GameObject::Create("Ball");
    ball->transform()->SetPosition({0, 2, 0});
    ball->transform()->SetLocalScale({1, 3, 1});  // largest scale sets the radius
    ball->AddComponent<SphereCollider>()->radius = 0.5f;
    auto* pillar = GameObject::Create("Pillar");
    pillar->transform()->SetPosition({10, 0, 0});
    auto* cap = pillar->AddComponent<CapsuleCollider>();
    cap->radius = 0.4f;
    cap->height = 3.0f;
    cap->direction = 2;

    Soup sphere, capsule;
    // Asking for one collider at a time keeps the ball and the pillar in separate soups, as each
    // is measured against its own centre.
    ASSERT_TRUE(AppendColliderTriangles(*ball->GetComponent<SphereCollider>(), sphere.v, sphere.i));
    ASSERT_TRUE(AppendColliderTriangles(*cap, capsule.v, capsule.i));
    EXPECT_GE(sphere.triangles(), 24u);
    EXPECT_LE(sphere.triangles(), 200u) << "coarse is enough for a navigation bake";
    // The radius is 0.5 times the largest scale, 3, which gives 1.5 in every direction: the ball
    // stays round under an uneven scale.
    for (const Vector3& p : sphere.v) EXPECT_NEAR(Vector3::Distance(p, {0, 2, 0}), 1.5f, 1e-4f);
    ExpectOutward(sphere, {0, 2, 0});
    // Capsule along z: straight part from z = -1.1 to 1.1, radius 0.4.
    for (const Vector3& p : capsule.v) {
        // This is the nearest point on the capsule's core segment, whose ends are at 3/2 - 0.4 =
        // 1.1. A vertex at z = 1.5 is measured from the cap centre at 1.1, and one at z = 0.5
        // straight across from the axis.
        const Vector3 axisPoint{10, 0, Mathf::Clamp(p.z, -1.1f, 1.1f)};
        EXPECT_NEAR(Vector3::Distance(p, axisPoint), 0.4f, 1e-4f);
    }
    // Lying on the surface does not show that the caps are complete, so the extremes must also
    // reach the full half height, 1.1 + 0.4 = 1.5.
    float lo = 1e9f, hi = -1e9f;
    for (const Vector3& p : capsule.v) lo = std::min(lo, p.z), hi = std::max(hi, p.z);
    EXPECT_NEAR(lo, -1.5f, 1e-4f);
    EXPECT_NEAR(hi, 1.5f, 1e-4f);
    for (size_t t = 0; t < capsule.triangles(); ++t) {
        const Vector3 m = capsule.Mid(t);
        EXPECT_GT(Vector3::Dot(capsule.Normal(t), m - Vector3{10, 0, Mathf::Clamp(m.z, -1.1f, 1.1f)}), 0.0f);
    }
}

TEST(StaticGeometry, MeshTrianglesAreTransformedAndKeepTheirFacing) {
    Engine engine;
    auto* floor = GameObject::Create("Floor");
    floor->transform()->SetPosition({0, -1, 0});
    floor->AddComponent<MeshCollider>()->SetPrimitive("plane");
    auto* ramp = GameObject::Create("Ramp");
    ramp->transform()->SetPosition({0, 0, 20});
    ramp->transform()->SetLocalScale({1, -1, 1});  // mirrored: winding must flip to keep facing
    ramp->AddComponent<MeshCollider>()->SetMesh({{0, 0, 0}, {0, 1, 1}, {1, 0, 0}}, {0, 1, 2});

    const Soup s = Collect();
    ASSERT_EQ(s.triangles(), 3u);
    // Floor was created first and its triangles are expected first: triangles 0 and 1 are the
    // plane, triangle 2 is the ramp.
    for (size_t t = 0; t < 2; ++t) {
        EXPECT_GT(s.Normal(t).normalized().y, 0.99f) << "the plane faces up";
        EXPECT_FLOAT_EQ(s.Mid(t).y, -1.0f);
    }
    // Local normal of the ramp triangle is cross((0,1,1),(1,0,0)) = (0,1,-1); mirroring y gives
    // a surface whose outside is (0,-1,-1) in the world.
    const Vector3 n = s.Normal(2).normalized();
    EXPECT_NEAR(n.y, -0.7071f, 1e-3f);
    EXPECT_NEAR(n.z, -0.7071f, 1e-3f);
    // A set ignores the order of the corners, which the flipped winding changes; the normal above
    // has already checked the facing. The corner (0, 1, 1), for example, is mirrored to (0, -1, 1)
    // and moved to (0, -1, 21).
    std::set<std::tuple<float, float, float>> rampCorners;
    for (int k = 6; k < 9; ++k) {
        const Vector3 p = s.v[static_cast<size_t>(s.i[static_cast<size_t>(k)])];
        rampCorners.insert({p.x, p.y, p.z});
    }
    EXPECT_EQ(rampCorners, (std::set<std::tuple<float, float, float>>{{0, 0, 20}, {0, -1, 21}, {1, 0, 20}}));
}

TEST(StaticGeometry, OnlySolidSceneryCountsAndOutputIsAppended) {
    Engine engine;
    // Objects 10 apart along x, so each one's triangles are told apart by x / 10.
    auto add = [](const char* name, float slot) {
        auto* go = GameObject::Create(name);
        go->transform()->SetPosition({slot * 10, 0, 0});
        return go;
    };
    add("Wall", 0)->AddComponent<BoxCollider>();
    add("Trigger", 1)->AddComponent<BoxCollider>()->isTrigger = true;
    add("Disabled", 2)->AddComponent<BoxCollider>()->SetEnabled(false);
    auto* inactive = add("Inactive", 3);
    inactive->AddComponent<BoxCollider>();
    inactive->SetActive(false);
    auto* crate = add("Crate", 4);
    crate->AddComponent<Rigidbody>();
    crate->AddComponent<BoxCollider>();
    auto* lid = add("Lid", 4);  // on a child of a dynamic body: moves with it
    lid->transform()->SetParent(crate->transform());
    lid->AddComponent<BoxCollider>();
    auto* door = add("Door", 5);
    // A kinematic body does not take its collider out of the scenery, unlike the dynamic crate
    // above, so slot 5 is expected in the result.
    door->AddComponent<Rigidbody>()->SetIsKinematic(true);
    door->AddComponent<BoxCollider>();
    auto* off = add("OffBody", 6);  // a disabled body counts as absent
    off->AddComponent<Rigidbody>()->SetEnabled(false);
    off->AddComponent<BoxCollider>();
    // CharacterMover is a collider too, but it is left out.
    add("Player", 7)->AddComponent<CharacterMover>();
    // A box with no thickness gives no triangles at all, not a flat pair.
    add("Flat", 8)->AddComponent<BoxCollider>()->size = {1, 0, 1};
    auto* high = add("OnLayer9", 9);
    high->SetLayer(9);
    high->AddComponent<BoxCollider>();

    auto slots = [](const Soup& s) {
        std::multiset<int> out;
        // Dividing by the spacing and rounding gives the slot: a midpoint at x = 50.5 belongs to
        // slot 5. The multiset keeps repeats, so a box with too few or too many triangles fails as
        // well as a wrong slot.
        for (size_t t = 0; t < s.triangles(); ++t) out.insert(Mathf::RoundToInt(s.Mid(t).x / 10));
        return out;
    };
    auto boxesAt = [](std::initializer_list<int> at) {
        std::multiset<int> out;
        for (int a : at)
            for (int k = 0; k < 12; ++k) out.insert(a);
        return out;
    };
    const Soup all = Collect();
    EXPECT_EQ(slots(all), boxesAt({0, 5, 6, 9}));
    // Bit n of the mask selects layer n, so this mask keeps layer 9 alone and its complement drops
    // just that layer.
    EXPECT_EQ(slots(Collect(1u << 9)), boxesAt({9}));
    EXPECT_EQ(slots(Collect(~(1u << 9))), boxesAt({0, 5, 6}));

    Soup twice = all;
    CollectStaticGeometry(twice.v, twice.i);
    ASSERT_EQ(twice.triangles(), 2 * all.triangles());
    // The second batch must number its vertices from the end of the first. Four boxes give 144
    // indices, so entry 144 has to lead to the same position as entry 0. Comparing positions
    // through the indices shows this, where comparing raw indices would not.
    for (size_t k = 0; k < all.i.size(); ++k)
        EXPECT_EQ(twice.v[static_cast<size_t>(twice.i[all.i.size() + k])], all.v[static_cast<size_t>(all.i[k])]);
}

}  // namespace
