#pragma once
// The capsule mover for characters: it is not simulated, it moves only when told to. Move
// sweeps the upright capsule through static and kinematic geometry and slides along what it
// hits (several passes), steps up ledges up to stepOffset, does not climb slopes steeper than
// slopeLimit, and keeps skinWidth of air between itself and surfaces. The caller integrates
// gravity itself and passes the whole displacement for the frame:
//
//     velocityY = mover->isGrounded() && velocityY < 0 ? -1.0f : velocityY - 9.81f * dt;
//     mover->Move((input * speed + Vector3(0, velocityY, 0)) * dt);
//
// It is also a collider: ray casts hit it (but not rays cast from inside it, such as the
// camera's), trigger volumes report it (it counts as a body for the trigger rule), and dynamic
// bodies do not block it: it walks into them and the simulation shoves them aside. The capsule
// is always upright and ignores object scale; `center` is turned with the object. `isTrigger`
// has no effect on a mover.
#include <cstdint>

#include "engine/physics/Collider.h"

namespace nw {

enum class CollisionFlags : uint32_t { None = 0, Sides = 1, Above = 2, Below = 4 };
constexpr CollisionFlags operator|(CollisionFlags a, CollisionFlags b) {
    return static_cast<CollisionFlags>(static_cast<uint32_t>(a) | static_cast<uint32_t>(b));
}
constexpr CollisionFlags operator&(CollisionFlags a, CollisionFlags b) {
    return static_cast<CollisionFlags>(static_cast<uint32_t>(a) & static_cast<uint32_t>(b));
}
constexpr bool HasAny(CollisionFlags set, CollisionFlags flags) {
    return (static_cast<uint32_t>(set) & static_cast<uint32_t>(flags)) != 0;
}

class CharacterMover : public Collider {
public:
    float radius = 0.5f;
    float height = 2.0f;        // full height, caps included
    float slopeLimit = 45.0f;   // degrees; steeper ground is a wall
    float stepOffset = 0.3f;    // ledges up to this high are stepped onto
    float skinWidth = 0.02f;    // air kept between the capsule and surfaces

    // Moves by `motion` (world units, this frame) and returns what was touched.
    CollisionFlags Move(Vector3 motion);
    // Walks at `speed` (units per second, vertical part ignored) with the mover's own gravity.
    bool SimpleMove(Vector3 speed);

    // ---- what the last Move did
    bool isGrounded() const { return HasAny(collisionFlags_, CollisionFlags::Below); }
    CollisionFlags collisionFlags() const { return collisionFlags_; }
    // Actual displacement of the last Move divided by the frame time.
    Vector3 velocity() const { return velocity_; }
    // The surface normal of the ground touched by the last Move (up when none).
    Vector3 groundNormal() const { return groundNormal_; }

    Bounds bounds() const override;
    Vector3 ClosestPoint(Vector3 position) const override;
    ColliderShape shapeType() const override { return ColliderShape::Mover; }
    std::string Problem() const override;

    // The capsule in the world: centre, and the half length of its straight part.
    Vector3 CapsuleCenter() const;
    float HalfSegment() const;

private:
    CollisionFlags collisionFlags_ = CollisionFlags::None;
    Vector3 velocity_{};
    Vector3 groundNormal_{0, 1, 0};
    float simpleFallSpeed_ = 0.0f;
};

}  // namespace nw
