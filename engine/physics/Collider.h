#pragma once
// Base of every collision shape. A collider takes part in the physics world while it is enabled
// and its object is active in hierarchy; it follows its object's Transform (position, rotation
// and scale). Plain fields (isTrigger, center and each shape's size fields) may be changed at
// any time: the world picks the change up before the next step or query.
//
// A collider belongs to the nearest enabled Rigidbody on its own object or a parent
// (attachedRigidbody); without one it is static scenery. Sizes that make no shape (zero,
// negative or not a number) are reported once with Log::Error and the collider stays out of the
// world until they are fixed.
#include <string>

#include "engine/base/Math.h"
#include "engine/physics/Bounds.h"
#include "engine/scene/Component.h"

namespace nw {

class Rigidbody;
namespace physics_detail {
struct ColliderProxy;
struct Simulation;
}  // namespace physics_detail

enum class ColliderShape { Box, Sphere, Capsule, Mesh, Mover };

class Collider : public Component {
public:
    // ---- authored fields
    bool isTrigger = false;
    Vector3 center{};  // shape offset in the object's local space

    ~Collider() override;

    // ---- geometry, in world space
    // The axis-aligned box around the shape as placed now.
    virtual Bounds bounds() const = 0;
    // The point of the shape closest to `position`; `position` itself when it lies inside
    // (mesh colliders have no inside: their closest surface point).
    virtual Vector3 ClosestPoint(Vector3 position) const = 0;
    // The nearest enabled Rigidbody on this object or its parents, or none.
    Rigidbody* attachedRigidbody() const;

    virtual ColliderShape shapeType() const = 0;
    // Empty when the shape is usable; otherwise what is wrong, with the value ("radius -1").
    virtual std::string Problem() const = 0;
    // True while the physics world holds this collider (enabled, active, valid shape).
    bool inWorld() const;

    void OnEnable() override;
    void OnDisable() override;

protected:
    // Where the shape's centre is in the world and how it is turned.
    Vector3 WorldCenter() const;
    Quaternion WorldRotation() const;
    Vector3 WorldScale() const;

private:
    friend struct physics_detail::Simulation;
    physics_detail::ColliderProxy* proxy_ = nullptr;
};

}  // namespace nw
