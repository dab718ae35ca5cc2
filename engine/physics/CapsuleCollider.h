#pragma once
// A capsule along one local axis (direction 0 = x, 1 = y, 2 = z). `height` is the full length,
// caps included; a height below twice the radius makes a sphere.
#include "engine/physics/Collider.h"

namespace nw {

class CapsuleCollider : public Collider {
public:
    float radius = 0.5f;
    float height = 2.0f;
    int direction = 1;

    Bounds bounds() const override;
    Vector3 ClosestPoint(Vector3 position) const override;
    ColliderShape shapeType() const override { return ColliderShape::Capsule; }
    std::string Problem() const override;

    // In world units: the radius, the half length of the straight part and its direction.
    float WorldRadius() const;
    float WorldHalfSegment() const;
    Vector3 WorldAxis() const;
};

}  // namespace nw
