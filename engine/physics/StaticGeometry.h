#pragma once
// The world's static scenery as triangles, for baking navigation meshes. Collected from every
// loaded scene: each enabled, solid (non-trigger) collider on an object active in hierarchy
// whose attached Rigidbody, if any, is kinematic; character movers are left out. Boxes give 12
// triangles, mesh colliders their own triangles, spheres and capsules a coarse tessellation.
// Colliders whose shape is degenerate (see Collider::Problem) are skipped.
//
// Vertices are in world space; each triangle (indices[3i], [3i+1], [3i+2]) is wound so that
// cross(b - a, c - a) points out of the solid (up for a floor). Output is appended: indices
// refer to the whole `vertices` vector.
#include <cstdint>
#include <vector>

#include "engine/base/Math.h"

namespace nw {

// Layer mask: bit n set takes colliders on objects of layer n.
void CollectStaticGeometry(std::vector<Vector3>& vertices, std::vector<int>& indices, uint32_t layerMask = 0xFFFFFFFF);

class Collider;
// One collider's triangles, as above (for the inspector and tests); false when it has none.
bool AppendColliderTriangles(const Collider& collider, std::vector<Vector3>& vertices, std::vector<int>& indices);

}  // namespace nw
