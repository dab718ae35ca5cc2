#pragma once
// A sphere; the radius is scaled by the largest of the object's scale components.
#include "engine/physics/Collider.h"

namespace nw {

class SphereCollider : public Collider {
public:
    float radius = 0.5f;

    Bounds bounds() const override;
    Vector3 ClosestPoint(Vector3 position) const override;
    ColliderShape shapeType() const override { return ColliderShape::Sphere; }
    std::string Problem() const override;
    float WorldRadius() const;
};

}  // namespace nw
