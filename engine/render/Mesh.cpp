/*
 * Builds the primitive shapes as indexed triangle lists, merges transformed parts into one mesh,
 * and measures and hashes the result. Shape builders add vertices through AddVertex, which keeps
 * positions, normals and uvs the same length, and triangles through AddTriangle, which settles the
 * winding. BuildMergedMesh runs each part through BuildPrimitive and then Append, which shifts
 * indices and corrects normals and winding for the part's transform.
 */
#include "engine/render/Mesh.h"

#include <cstring>

#include "engine/reflect/Register.h"

namespace nw {

namespace {

// Adds a triangle wound so that its face points away from `outward` (a direction from inside).
void AddTriangle(MeshData& m, uint32_t a, uint32_t b, uint32_t c, Vector3 outward) {
    const Vector3 pa = m.positions[a], pb = m.positions[b], pc = m.positions[c];
    const Vector3 n = Vector3::Cross(pb - pa, pc - pa);
    if (n.sqrMagnitude() < 1e-14f) return;  // collapsed at a pole
    // Callers may pass corners in either order: the stored order is the one whose cross product (b
    // - a) x (c - a) points to the same side as `outward`.
    if (Vector3::Dot(n, outward) < 0) std::swap(b, c);
    m.indices.insert(m.indices.end(), {a, b, c});
}

uint32_t AddVertex(MeshData& m, Vector3 p, Vector3 n, Vector2 uv) {
    m.positions.push_back(p);
    m.normals.push_back(n);
    m.uvs.push_back(uv);
    // The index is taken after the push, so it names the vertex just added.
    return static_cast<uint32_t>(m.positions.size() - 1);
}

// A flat rectangle centred at `c` with normal n, right u and up v (half sizes folded in).
void AddFace(MeshData& m, Vector3 c, Vector3 n, Vector3 u, Vector3 v) {
    // The corners run round the rectangle, so a-b-d and a-d-e share the diagonal a-d. Texture v is
    // 0 along the +v edge and 1 along the opposite one.
    const uint32_t a = AddVertex(m, c - u - v, n, {0, 1});
    const uint32_t b = AddVertex(m, c - u + v, n, {0, 0});
    const uint32_t d = AddVertex(m, c + u + v, n, {1, 0});
    const uint32_t e = AddVertex(m, c + u - v, n, {1, 1});
    AddTriangle(m, a, b, d, n);
    AddTriangle(m, a, d, e, n);
}

MeshData Box() {
    MeshData m;
    const Vector3 axes[3] = {Vector3::right(), Vector3::up(), Vector3::forward()};
    for (int axis = 0; axis < 3; ++axis)
        for (float side : {1.0f, -1.0f}) {
            const Vector3 n = axes[axis] * side;
            // The top and bottom faces need another up direction: world up is parallel to their
            // normal and the cross product below would be zero.
            const Vector3 v = axis == 1 ? Vector3::forward() : Vector3::up();
            const Vector3 u = Vector3::Cross(n, v);
            // Faces do not share vertices, because each needs its own flat normal: 24 vertices for
            // 12 triangles.
            AddFace(m, n * 0.5f, n, u * 0.5f, v * 0.5f);
        }
    return m;
}

// A latitude-longitude sphere of radius 0.5; with `stretch`, the upper half moves up and the
// lower half down by it (a capsule).
MeshData RoundBody(int segments, float stretch) {
    MeshData m;
    const int rings = std::max(2, segments / 2) & ~1;  // even, so the equator is a ring
    for (int i = 0; i <= rings; ++i) {
        // The equator ring is doubled for a capsule, one copy per half.
        const int copies = (stretch > 0 && i == rings / 2) ? 2 : 1;
        for (int copy = 0; copy < copies; ++copy) {
            const float theta = Mathf::PI * static_cast<float>(i) / static_cast<float>(rings);
            const bool upper = copies == 2 ? copy == 0 : i < rings / 2;
            const float offset = stretch > 0 ? (upper ? stretch : -stretch) : 0.0f;
            // The last column repeats the first position with u = 1; sharing the vertex would
            // squeeze the whole texture backwards into the final strip.
            for (int j = 0; j <= segments; ++j) {
                const float phi = 2.0f * Mathf::PI * static_cast<float>(j) / static_cast<float>(segments);
                const Vector3 n(std::sin(theta) * std::cos(phi), std::cos(theta), std::sin(theta) * std::sin(phi));
                AddVertex(m, n * 0.5f + Vector3(0, offset, 0), n,
                          {static_cast<float>(j) / static_cast<float>(segments), static_cast<float>(i) / static_cast<float>(rings)});
            }
        }
    }
    const uint32_t row = static_cast<uint32_t>(segments + 1);
    // Counted from the vertices rather than from `rings`, so the doubled equator is included.
    const uint32_t rowCount = static_cast<uint32_t>(m.positions.size()) / row;
    for (uint32_t r = 0; r + 1 < rowCount; ++r)
        for (uint32_t j = 0; j < static_cast<uint32_t>(segments); ++j) {
            // a and b lie on one ring, c and d below them on the next. At the poles one of the two
            // triangles has no area and AddTriangle drops it.
            const uint32_t a = r * row + j, b = a + 1, c = a + row, d = c + 1;
            const Vector3 out = (m.normals[a] + m.normals[d]).normalized();
            // Falls back to a single normal if the two cancel out.
            const Vector3 outward = out.sqrMagnitude() > 0 ? out : m.normals[a];
            AddTriangle(m, a, b, d, outward);
            AddTriangle(m, a, d, c, outward);
        }
    return m;
}

MeshData Cylinder(int segments) {
    MeshData m;
    // Wall vertices come in bottom and top pairs, hence the steps of two in the indices below. The
    // extra pair closes the texture seam.
    for (int j = 0; j <= segments; ++j) {
        const float phi = 2.0f * Mathf::PI * static_cast<float>(j) / static_cast<float>(segments);
        const Vector3 n(std::cos(phi), 0, std::sin(phi));
        const float u = static_cast<float>(j) / static_cast<float>(segments);
        AddVertex(m, n * 0.5f + Vector3(0, -1, 0), n, {u, 1});
        AddVertex(m, n * 0.5f + Vector3(0, 1, 0), n, {u, 0});
    }
    for (uint32_t j = 0; j < static_cast<uint32_t>(segments); ++j) {
        const uint32_t a = j * 2, b = a + 1, c = a + 2, d = a + 3;
        const Vector3 out = m.normals[a] + m.normals[c];
        AddTriangle(m, a, b, d, out);
        AddTriangle(m, a, d, c, out);
    }
    for (float side : {1.0f, -1.0f}) {
        const Vector3 n(0, side, 0);
        // The caps have their own rim vertices, since their normals point along y while the wall's
        // point sideways.
        const uint32_t centre = AddVertex(m, n, n, {0.5f, 0.5f});
        const uint32_t first = static_cast<uint32_t>(m.positions.size());
        for (int j = 0; j < segments; ++j) {
            const float phi = 2.0f * Mathf::PI * static_cast<float>(j) / static_cast<float>(segments);
            AddVertex(m, Vector3(std::cos(phi) * 0.5f, side, std::sin(phi) * 0.5f), n,
                      {0.5f + std::cos(phi) * 0.5f, 0.5f + std::sin(phi) * 0.5f});
        }
        // The modulo closes the fan: with 8 segments, the last triangle joins rim vertex 7 to rim
        // vertex 0. No seam copy is needed, as the cap texture is laid flat across the disc.
        for (uint32_t j = 0; j < static_cast<uint32_t>(segments); ++j)
            AddTriangle(m, centre, first + j, first + (j + 1) % static_cast<uint32_t>(segments), n);
    }
    return m;
}

MeshData Plane() {
    MeshData m;
    // Half sizes of 5 make a plane of 10 by 10 units, facing up.
    AddFace(m, Vector3::zero(), Vector3::up(), Vector3(5, 0, 0), Vector3(0, 0, 5));
    return m;
}

MeshData Quad() {
    MeshData m;
    // One unit square, facing back along -z.
    AddFace(m, Vector3::zero(), Vector3::back(), Vector3(0.5f, 0, 0), Vector3(0, 0.5f, 0));
    return m;
}

}  // namespace

Bounds MeshData::bounds() const {
    Bounds b;
    if (positions.empty()) return b;
    // Starts from a real vertex, not zero, so a mesh away from the origin does not get a box
    // stretched to reach it.
    Vector3 lo = positions[0], hi = positions[0];
    for (const Vector3& p : positions) {
        lo = Vector3::Min(lo, p);
        hi = Vector3::Max(hi, p);
    }
    b.SetMinMax(lo, hi);
    return b;
}

void MeshData::Append(const MeshData& other, const Matrix4x4& transform) {
    const Matrix4x4 inv = transform.inverse();
    // Determinant of the rotation and scale part; a negative value means the transform mirrors the
    // mesh.
    const float det = transform(0, 0) * (transform(1, 1) * transform(2, 2) - transform(1, 2) * transform(2, 1)) -
                      transform(0, 1) * (transform(1, 0) * transform(2, 2) - transform(1, 2) * transform(2, 0)) +
                      transform(0, 2) * (transform(1, 0) * transform(2, 1) - transform(1, 1) * transform(2, 0));
    // Must be read before the new vertices go in: appending to a mesh of 24 vertices turns index 0
    // into 24.
    const uint32_t base = static_cast<uint32_t>(positions.size());
    for (size_t i = 0; i < other.positions.size(); ++i) {
        positions.push_back(transform.MultiplyPoint3x4(other.positions[i]));
        // Missing normals and uvs are filled in, so the arrays stay parallel to the positions.
        const Vector3 n = i < other.normals.size() ? other.normals[i] : Vector3::up();
        // Inverse transpose: column i of the inverse dotted with the normal.
        const Vector3 tn(inv(0, 0) * n.x + inv(1, 0) * n.y + inv(2, 0) * n.z,
                         inv(0, 1) * n.x + inv(1, 1) * n.y + inv(2, 1) * n.z,
                         inv(0, 2) * n.x + inv(1, 2) * n.y + inv(2, 2) * n.z);
        // The inverse transpose keeps normals perpendicular under uneven scale but changes their
        // length.
        normals.push_back(tn.normalized());
        uvs.push_back(i < other.uvs.size() ? other.uvs[i] : Vector2());
    }
    for (size_t t = 0; t + 2 < other.indices.size(); t += 3) {
        const uint32_t a = other.indices[t] + base, b = other.indices[t + 1] + base, c = other.indices[t + 2] + base;
        // Mirroring, such as scale (-1, 1, 1), turns triangles inside out; swapping two corners
        // turns them back.
        if (det < 0)
            indices.insert(indices.end(), {a, c, b});
        else
            indices.insert(indices.end(), {a, b, c});
    }
}

// Hashes raw bytes in order, so the same shape with its vertices or triangles in another order
// gives a different digest.
uint64_t MeshData::Digest() const {
    uint64_t h = 1469598103934665603ull;
    auto mix = [&h](const void* data, size_t bytes) {
        const auto* p = static_cast<const unsigned char*>(data);
        for (size_t i = 0; i < bytes; ++i) {
            h ^= p[i];
            h *= 1099511628211ull;
        }
    };
    // The counts go in first, so that moving bytes from one array to the next changes the digest.
    const uint64_t counts[3] = {positions.size(), indices.size(), uvs.size()};
    mix(counts, sizeof counts);
    mix(positions.data(), positions.size() * sizeof(Vector3));
    mix(normals.data(), normals.size() * sizeof(Vector3));
    mix(uvs.data(), uvs.size() * sizeof(Vector2));
    mix(indices.data(), indices.size() * sizeof(uint32_t));
    return h;
}

MeshData BuildPrimitive(PrimitiveType type, int segments) {
    // Fewer than 3 segments would enclose no volume. Box, plane and quad ignore the value.
    segments = Mathf::Clamp(segments, 3, 128);
    switch (type) {
        case PrimitiveType::Box: return Box();
        case PrimitiveType::Plane: return Plane();
        case PrimitiveType::Quad: return Quad();
        case PrimitiveType::Cylinder: return Cylinder(segments);
        case PrimitiveType::Sphere: return RoundBody(segments, 0.0f);
        case PrimitiveType::Capsule: return RoundBody(segments, 0.5f);
    }
    return {};
}

MeshData BuildMergedMesh(const std::vector<MeshPart>& parts, int segments) {
    MeshData out;
    for (const MeshPart& p : parts)
        out.Append(BuildPrimitive(p.shape, segments), Matrix4x4::TRS(p.position, p.rotation, p.scale));
    return out;
}

NW_REGISTER_ENUM(PrimitiveType, {{"Box", PrimitiveType::Box},
                                 {"Plane", PrimitiveType::Plane},
                                 {"Cylinder", PrimitiveType::Cylinder},
                                 {"Capsule", PrimitiveType::Capsule},
                                 {"Sphere", PrimitiveType::Sphere},
                                 {"Quad", PrimitiveType::Quad}});

NW_REGISTER_RECORD(MeshPart) {
    t.Field("shape", &MeshPart::shape);
    t.Field("position", &MeshPart::position);
    t.Field("rotation", &MeshPart::rotation);
    t.Field("scale", &MeshPart::scale);
}

}  // namespace nw
