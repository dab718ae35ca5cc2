#pragma once
// Triangle meshes made in code: the primitives scenes are built from, and meshes merged from
// them (a wall with a door hole, a shelf with its boards) so a piece of furniture is one draw.
//
// Primitive sizes follow the physics module's primitive colliders: a unit box centred on the
// origin, a 10 x 10 plane in x-z facing up, a 1 x 1 quad in x-y facing -z (seen from a camera
// looking along +z); cylinders and capsules are 2 high with radius 0.5 along y; a sphere has
// radius 0.5. Triangles are wound so that cross(b - a, c - a) points out of the surface.
#include <cstdint>
#include <vector>

#include "engine/base/Math.h"
#include "engine/physics/Bounds.h"
#include "engine/reflect/Reflect.h"

namespace nw {

enum class PrimitiveType { Box, Plane, Cylinder, Capsule, Sphere, Quad };

struct MeshData {
    std::vector<Vector3> positions;
    std::vector<Vector3> normals;
    std::vector<Vector2> uvs;
    std::vector<uint32_t> indices;  // three per triangle

    size_t vertexCount() const { return positions.size(); }
    size_t triangleCount() const { return indices.size() / 3; }
    bool empty() const { return indices.empty(); }
    // Local bounds; a zero box at the origin for an empty mesh.
    Bounds bounds() const;
    // Adds `other` placed by `transform` (normals follow the inverse transpose, and the winding
    // flips when the transform mirrors, so faces still point out).
    void Append(const MeshData& other, const Matrix4x4& transform);
    // Order-sensitive digest of the geometry, for sharing uploads between equal meshes.
    uint64_t Digest() const;
};

// `segments` is the number of steps around round shapes (clamped to 3..128).
MeshData BuildPrimitive(PrimitiveType type, int segments = 24);

// One primitive of a merged mesh, placed in the owner's local space.
struct MeshPart {
    NW_RECORD;
    PrimitiveType shape = PrimitiveType::Box;
    Vector3 position;
    Quaternion rotation;
    Vector3 scale{1, 1, 1};
};

MeshData BuildMergedMesh(const std::vector<MeshPart>& parts, int segments = 24);

}  // namespace nw
