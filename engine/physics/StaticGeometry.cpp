/*
 * Turns colliders into one world-space triangle list. The collecting function walks the current
 * world's loaded objects, filters their colliders and hands each remaining one to the per-shape
 * conversion. Both append to the same two arrays without clearing them, so results can be gathered
 * over several calls as long as vertices and indices stay together.
 */
#include "engine/physics/StaticGeometry.h"

#include "engine/physics/BoxCollider.h"
#include "engine/physics/CapsuleCollider.h"
#include "engine/physics/MeshCollider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/ShapeMath.h"
#include "engine/physics/SphereCollider.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/World.h"

namespace nw {

using namespace shape_math;

// Returns false, leaving both arrays as they were, for a collider without an object, with a
// reported problem or of the Mover shape.
bool AppendColliderTriangles(const Collider& collider, std::vector<Vector3>& vertices, std::vector<int>& indices) {
    if (!collider.gameObject() || !collider.Problem().empty()) return false;
    switch (collider.shapeType()) {
        case ColliderShape::Box: {
            // Through the full matrix, so a sheared parent scale still gives the right corners.
            const auto& box = static_cast<const BoxCollider&>(collider);
            const Matrix4x4 m = box.transform()->localToWorldMatrix();
            const size_t first = vertices.size();
            // Built unrotated in local space; the matrix then supplies rotation, scale and
            // position. Abs keeps a negative size from turning the faces inwards.
            AppendBox(box.center, Quaternion::identity(), Abs(box.size) * 0.5f, vertices, indices);
            // Starts at first, since earlier vertices are already in world space.
            for (size_t i = first; i < vertices.size(); ++i) vertices[i] = m.MultiplyPoint3x4(vertices[i]);
            // A negative product means an odd number of flipped axes: (-1, 1, 1) mirrors, while
            // (-1, -1, 1) is just a half turn. The 36 indices rewound below are the box's 6 faces
            // of 2 triangles each.
            const Vector3 s = box.transform()->lossyScale();
            if (s.x * s.y * s.z < 0)  // mirrored: keep the faces pointing out
                for (size_t t = indices.size() - 36; t < indices.size(); t += 3) std::swap(indices[t + 1], indices[t + 2]);
            return true;
        }
        case ColliderShape::Sphere: {
            const auto& sphere = static_cast<const SphereCollider&>(collider);
            // With a zero half segment the axis just sets where the poles lie, so up will do.
            AppendCapsule(sphere.transform()->TransformPoint(sphere.center), Vector3::up(), 0.0f, sphere.WorldRadius(), vertices,
                          indices);
            return true;
        }
        case ColliderShape::Capsule: {
            const auto& capsule = static_cast<const CapsuleCollider&>(collider);
            AppendCapsule(capsule.transform()->TransformPoint(capsule.center), capsule.WorldAxis(), capsule.WorldHalfSegment(),
                          capsule.WorldRadius(), vertices, indices);
            return true;
        }
        case ColliderShape::Mesh: {
            const auto& mesh = static_cast<const MeshCollider&>(collider);
            const Matrix4x4 m = mesh.transform()->localToWorldMatrix();
            const Vector3 s = mesh.transform()->lossyScale();
            const bool mirrored = s.x * s.y * s.z < 0;
            const int base = static_cast<int>(vertices.size());
            // The centre is added before the matrix, so it turns and scales with the object.
            for (const Vector3& v : mesh.vertices()) vertices.push_back(m.MultiplyPoint3x4(v + mesh.center));
            const auto& tri = mesh.triangles();
            for (size_t t = 0; t + 2 < tri.size(); t += 3) {
                indices.push_back(base + tri[t]);
                // Mirroring reverses the winding, so corners (0, 1, 2) are written as (0, 2, 1) to
                // undo it.
                indices.push_back(base + tri[mirrored ? t + 2 : t + 1]);
                indices.push_back(base + tri[mirrored ? t + 1 : t + 2]);
            }
            return true;
        }
        case ColliderShape::Mover:
            return false;
    }
    return false;
}

// Without a current world nothing is added.
void CollectStaticGeometry(std::vector<Vector3>& vertices, std::vector<int>& indices, uint32_t layerMask) {
    World* world = World::CurrentOrNull();
    if (!world) return;
    world->VisitLoadedObjects([&](GameObject* go) {
        if (!go->activeInHierarchy() || go->IsDestroyed()) return true;
        // The & 31 keeps the shift within the 32 mask bits. Layer 3 tests bit value 8.
        if (!(layerMask & (1u << static_cast<uint32_t>(go->layer() & 31)))) return true;
        for (Component* c : go->components()) {
            auto* collider = dynamic_cast<Collider*>(c);
            if (!collider || !collider->enabled() || collider->isTrigger || collider->shapeType() == ColliderShape::Mover) continue;
            // Colliders of dynamic bodies are left out because the simulation moves them; those of
            // kinematic bodies are included at their current pose.
            if (const Rigidbody* rb = collider->attachedRigidbody(); rb && !rb->isKinematic()) continue;
            // The result is ignored on purpose of the walk: a collider that cannot be converted
            // adds nothing and the next one follows.
            AppendColliderTriangles(*collider, vertices, indices);
        }
        return true;
    });
}

}  // namespace nw
