// Procedural meshes: sizes that match the physics primitives, faces wound outwards (checked by
// the enclosed volume, which only comes out right for a closed, consistently wound surface),
// merged meshes and shared geometry.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/render/Mesh.h"
#include "engine/render/MeshRenderer.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Transform.h"
#include "engine/time/Engine.h"

namespace nw {
namespace {

// Signed volume by the divergence theorem: positive when every face points out.
double SignedVolume(const MeshData& m) {
    // Each triangle adds a · (b × c), six times the signed volume of the tetrahedron it forms with
    // the origin; the division by 6 waits until the end. For the unit box each of the 12 triangles
    // gives 0.5, so 6 / 6 = 1. A triangle wound inwards subtracts its share.
    double v = 0;
    // Written as t + 2 < size so that an empty index list gives 0 without unsigned underflow, and
    // an incomplete last triangle is skipped.
    for (size_t t = 0; t + 2 < m.indices.size(); t += 3) {
        const Vector3 a = m.positions[m.indices[t]], b = m.positions[m.indices[t + 1]], c = m.positions[m.indices[t + 2]];
        v += Vector3::Dot(a, Vector3::Cross(b, c));
    }
    return v / 6.0;
}

struct SolidCase {
    PrimitiveType type;
    Vector3 min, max;
    double volume;
};

TEST(Mesh, ClosedPrimitivesHaveTheirSizeAndEncloseTheirVolumeFacingOut) {
    const double pi = 3.14159265358979;
    const SolidCase cases[] = {
        {PrimitiveType::Box, {-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}, 1.0},
        {PrimitiveType::Sphere, {-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}, 4.0 / 3.0 * pi * 0.125},
        {PrimitiveType::Cylinder, {-0.5f, -1, -0.5f}, {0.5f, 1, 0.5f}, pi * 0.25 * 2.0},
        {PrimitiveType::Capsule, {-0.5f, -1, -0.5f}, {0.5f, 1, 0.5f}, pi * 0.25 * 1.0 + 4.0 / 3.0 * pi * 0.125},
    };
    for (const SolidCase& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.type));
        // 64 segments keep the flat facets close enough to the true curve for the 1% volume
        // tolerance below.
        const MeshData m = BuildPrimitive(c.type, 64);
        const Bounds b = m.bounds();
        EXPECT_NEAR(b.min().x, c.min.x, 1e-4);
        EXPECT_NEAR(b.min().y, c.min.y, 1e-4);
        EXPECT_NEAR(b.max().y, c.max.y, 1e-4);
        EXPECT_NEAR(b.max().z, c.max.z, 1e-3);
        // Tessellation loses a little volume; a wrong or mixed winding loses all of it.
        EXPECT_NEAR(SignedVolume(m), c.volume, c.volume * 0.01);
        ASSERT_EQ(m.normals.size(), m.positions.size());
        for (const Vector3& n : m.normals) EXPECT_NEAR(n.magnitude(), 1.0f, 1e-4f);
    }
}

TEST(Mesh, EveryFaceOfARoundShapePointsAwayFromItsCentre) {
    // These shapes are convex and centred on the origin, so the vector to a triangle's middle has
    // to agree with its outward normal. This finds a single flipped triangle too small to upset
    // the volume check, and it holds at a coarse 12 segments.
    for (PrimitiveType type : {PrimitiveType::Sphere, PrimitiveType::Cylinder, PrimitiveType::Capsule, PrimitiveType::Box}) {
        const MeshData m = BuildPrimitive(type, 12);
        for (size_t t = 0; t + 2 < m.indices.size(); t += 3) {
            const Vector3 a = m.positions[m.indices[t]], b = m.positions[m.indices[t + 1]], c = m.positions[m.indices[t + 2]];
            // A triangle without area gives a zero cross product, so the strict comparison below
            // refuses it too.
            const Vector3 face = Vector3::Cross(b - a, c - a);
            ASSERT_GT(Vector3::Dot(face, (a + b + c) / 3.0f), 0.0f) << "triangle " << t / 3 << " of shape " << static_cast<int>(type);
        }
    }
}

TEST(Mesh, FlatPrimitivesFaceTheWayThePhysicsOnesDo) {
    const MeshData plane = BuildPrimitive(PrimitiveType::Plane);
    const MeshData quad = BuildPrimitive(PrimitiveType::Quad);
    EXPECT_NEAR(plane.bounds().size().x, 10.0f, 1e-5f);
    EXPECT_NEAR(plane.bounds().size().z, 10.0f, 1e-5f);
    EXPECT_NEAR(quad.bounds().size().x, 1.0f, 1e-5f);
    EXPECT_NEAR(quad.bounds().size().y, 1.0f, 1e-5f);
    // A flat shape encloses no volume, so its facing is read from the winding of its first
    // triangle.
    auto faceNormal = [](const MeshData& m) {
        const Vector3 a = m.positions[m.indices[0]], b = m.positions[m.indices[1]], c = m.positions[m.indices[2]];
        return Vector3::Cross(b - a, c - a).normalized();
    };
    EXPECT_EQ(faceNormal(plane), Vector3::up());
    EXPECT_EQ(faceNormal(quad), Vector3::back());
}

TEST(Mesh, MergedPartsArePlacedAndAMirroredPartStillFacesOut) {
    std::vector<MeshPart> parts(2);
    // Spans x from 1.5 to 2.5 and y from -1 to 1, with volume 2; the bounds checks below read its
    // far edges.
    parts[0].position = {2, 0, 0};
    parts[0].scale = {1, 2, 1};
    parts[1].position = {-2, 0, 0};
    parts[1].rotation = Quaternion::Euler(0, 45, 0);
    // A negative scale on one axis reverses the winding. If the merge did not turn it back, this
    // part would count as -1 and the total would be 1 instead of 3.
    parts[1].scale = {-1, 1, 1};  // mirrored
    const MeshData m = BuildMergedMesh(parts);
    EXPECT_EQ(m.triangleCount(), 24u);
    EXPECT_NEAR(m.bounds().max().x, 2.5f, 1e-5f);
    EXPECT_NEAR(m.bounds().max().y, 1.0f, 1e-5f);
    EXPECT_NEAR(SignedVolume(m), 3.0, 1e-3);  // 2 + 1, both wound outwards
    for (size_t i = 0; i < m.normals.size(); ++i) EXPECT_NEAR(m.normals[i].magnitude(), 1.0f, 1e-4f);
}

TEST(Mesh, RenderersWithTheSameShapeShareOneMeshAndAChangeRebuildsIt) {
    Engine engine;
    auto* a = GameObject::Create("A")->AddComponent<MeshRenderer>();
    auto* b = GameObject::Create("B")->AddComponent<MeshRenderer>();
    a->mesh = b->mesh = PrimitiveType::Sphere;
    // Compares addresses, not contents: both renderers must hold the very same mesh object.
    EXPECT_EQ(a->meshData().get(), b->meshData().get());
    EXPECT_EQ(a->meshKey(), b->meshKey());

    b->parts = {MeshPart{}};
    EXPECT_NE(a->meshKey(), b->meshKey());
    EXPECT_EQ(b->meshData()->triangleCount(), 12u);  // the parts win over the primitive

    b->segments = 8;
    a->segments = 8;
    // With the parts gone b falls back to its sphere, now at 8 segments like a, so the two share
    // again. No rebuild call is needed after changing the fields.
    b->parts.clear();
    EXPECT_EQ(a->meshData().get(), b->meshData().get());

    auto custom = std::make_shared<MeshData>(BuildPrimitive(PrimitiveType::Quad));
    a->SetCustomMesh(custom);
    EXPECT_EQ(a->meshData().get(), custom.get());
    // Null drops the custom mesh and brings back the shared one for the current shape.
    a->SetCustomMesh(nullptr);
    EXPECT_EQ(a->meshData().get(), b->meshData().get());
}

TEST(Mesh, WorldBoundsFollowTheTransform) {
    Engine engine;
    GameObject* go = GameObject::Create("Bed");
    auto* r = go->AddComponent<MeshRenderer>();
    go->transform()->SetPosition({10, 1, 0});
    go->transform()->SetLocalScale({2, 1, 4});
    // A quarter turn about y swaps the scaled box's 2 along x with its 4 along z, hence the sizes
    // expected below.
    go->transform()->SetRotation(Quaternion::Euler(0, 90, 0));
    const Bounds b = r->worldBounds();
    EXPECT_EQ(b.center, Vector3(10, 1, 0));
    EXPECT_NEAR(b.size().x, 4.0f, 1e-4f);
    EXPECT_NEAR(b.size().z, 2.0f, 1e-4f);
}

}  // namespace
}  // namespace nw
