#pragma once
// A box, `size` along the object's local axes, scaled by the object's scale.
#include "engine/physics/Collider.h"

namespace nw {

class BoxCollider : public Collider {
public:
    Vector3 size{1, 1, 1};

    Bounds bounds() const override;
    Vector3 ClosestPoint(Vector3 position) const override;
    ColliderShape shapeType() const override { return ColliderShape::Box; }
    std::string Problem() const override;
    // Half extents in world units (local size times the absolute scale, halved).
    Vector3 WorldHalfExtents() const;
};

}  // namespace nw
