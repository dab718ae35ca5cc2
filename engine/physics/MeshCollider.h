#pragma once
// Static triangles: level geometry given in code with SetMesh, or a named primitive through the
// `mesh` field: "box" (unit cube), "plane" (10 x 10 in x-z, facing up) or "quad" (1 x 1 in x-y,
// facing -z). Triangles face the side from which cross(b - a, c - a) points; ray casts only hit
// that side, as usual for meshes. A mesh collider on a dynamic Rigidbody does not collide (only
// static and kinematic triangles are supported); it is reported once.
#include <string>
#include <vector>

#include "engine/physics/Collider.h"

namespace nw {

class MeshCollider : public Collider {
public:
    // Replaces the triangles (and clears any primitive name). Indices come in threes.
    void SetMesh(std::vector<Vector3> vertices, std::vector<int> indices);
    const std::vector<Vector3>& vertices() const { return vertices_; }
    const std::vector<int>& triangles() const { return indices_; }

    // The primitive name, empty when the triangles came from SetMesh.
    std::string mesh() const { return mesh_; }
    void SetPrimitive(const std::string& name);
    // Bumped on every change of the triangles; the physics world rebuilds on a change.
    uint64_t revision() const { return revision_; }

    Bounds bounds() const override;
    Vector3 ClosestPoint(Vector3 position) const override;
    ColliderShape shapeType() const override { return ColliderShape::Mesh; }
    std::string Problem() const override;

    // For the reflection registry (scene files and copies keep code-given triangles).
    std::vector<Vector3> verticesField() const { return vertices_; }
    void SetVerticesField(const std::vector<Vector3>& v);
    std::vector<int> trianglesField() const { return indices_; }
    void SetTrianglesField(const std::vector<int>& t);

    // Triangles of a primitive, or false for an unknown name.
    static bool PrimitiveTriangles(const std::string& name, std::vector<Vector3>& vertices, std::vector<int>& indices);

private:
    std::string mesh_;
    std::vector<Vector3> vertices_;
    std::vector<int> indices_;
    uint64_t revision_ = 1;
};

}  // namespace nw
