#pragma once
// A simulated body. Its colliders are the enabled, solid colliders on its object and on child
// objects without a Rigidbody of their own; trigger colliders among them move with it.
// Dynamic bodies are moved by the world and write their pose back to the Transform after each
// fixed step; kinematic bodies follow their Transform (or MovePosition / MoveRotation) and push
// dynamic bodies out of the way. A disabled Rigidbody counts as absent: its colliders become
// static scenery. The centre of mass is the volume-weighted middle of its colliders.
//
// Properties talk to the simulation directly while the body is in the world; before that they
// are kept and handed over when it enters.
#include <cstdint>

#include "engine/base/Math.h"
#include "engine/scene/Component.h"

namespace nw {

namespace physics_detail {
struct BodyProxy;
struct Simulation;
}  // namespace physics_detail

// How AddForce / AddTorque interpret the vector: Force and Acceleration act over the next fixed
// step (mass-scaled or not); Impulse and VelocityChange change the velocity at once.
enum class ForceMode { Force = 0, Impulse = 1, VelocityChange = 2, Acceleration = 5 };

// Axes the simulation may not move or turn the body along (world axes).
enum class RigidbodyConstraints : uint32_t {
    None = 0,
    FreezePositionX = 1u << 1,
    FreezePositionY = 1u << 2,
    FreezePositionZ = 1u << 3,
    FreezeRotationX = 1u << 4,
    FreezeRotationY = 1u << 5,
    FreezeRotationZ = 1u << 6,
    FreezePosition = (1u << 1) | (1u << 2) | (1u << 3),
    FreezeRotation = (1u << 4) | (1u << 5) | (1u << 6),
    FreezeAll = (1u << 1) | (1u << 2) | (1u << 3) | (1u << 4) | (1u << 5) | (1u << 6),
};
constexpr RigidbodyConstraints operator|(RigidbodyConstraints a, RigidbodyConstraints b) {
    return static_cast<RigidbodyConstraints>(static_cast<uint32_t>(a) | static_cast<uint32_t>(b));
}
constexpr RigidbodyConstraints operator&(RigidbodyConstraints a, RigidbodyConstraints b) {
    return static_cast<RigidbodyConstraints>(static_cast<uint32_t>(a) & static_cast<uint32_t>(b));
}
constexpr RigidbodyConstraints operator~(RigidbodyConstraints a) {
    return static_cast<RigidbodyConstraints>(~static_cast<uint32_t>(a) & static_cast<uint32_t>(RigidbodyConstraints::FreezeAll));
}
constexpr bool HasAny(RigidbodyConstraints set, RigidbodyConstraints flags) {
    return (static_cast<uint32_t>(set) & static_cast<uint32_t>(flags)) != 0;
}

class Rigidbody : public Component {
public:
    Rigidbody();
    ~Rigidbody() override;

    // ---- settings (scene-file fields)
    float mass() const { return mass_; }
    // Zero, negative or not-a-number masses are reported and keep the body out of the world.
    void SetMass(float m);
    // Linear drag: each fixed step the velocity is scaled by max(0, 1 - drag * dt).
    float drag() const { return drag_; }
    void SetDrag(float d);
    float angularDrag() const { return angularDrag_; }
    void SetAngularDrag(float d);
    bool useGravity() const { return useGravity_; }
    void SetUseGravity(bool g);
    bool isKinematic() const { return isKinematic_; }
    void SetIsKinematic(bool k);
    RigidbodyConstraints constraints() const { return constraints_; }
    void SetConstraints(RigidbodyConstraints c);

    // ---- motion state
    Vector3 velocity() const;
    void SetVelocity(Vector3 v);
    Vector3 angularVelocity() const;  // radians per second, world axes
    void SetAngularVelocity(Vector3 w);
    // The body's pose (its object's world position and rotation). Setting teleports.
    Vector3 position() const;
    void SetPosition(Vector3 p);
    Quaternion rotation() const;
    void SetRotation(Quaternion q);
    Vector3 worldCenterOfMass() const;

    // Kinematic bodies travel there during the next fixed step, pushing dynamic bodies; dynamic
    // bodies are placed there at the next step, keeping their velocity.
    void MovePosition(Vector3 p);
    void MoveRotation(Quaternion q);

    void AddForce(Vector3 force, ForceMode mode = ForceMode::Force);
    void AddRelativeForce(Vector3 force, ForceMode mode = ForceMode::Force);
    void AddTorque(Vector3 torque, ForceMode mode = ForceMode::Force);
    void AddForceAtPosition(Vector3 force, Vector3 position, ForceMode mode = ForceMode::Force);

    bool IsSleeping() const;
    void Sleep();
    void WakeUp();
    // True while the world simulates this body (enabled, active, valid mass).
    bool inWorld() const;

    void OnEnable() override;
    void OnDisable() override;

private:
    friend struct physics_detail::Simulation;
    float mass_ = 1.0f;
    float drag_ = 0.0f;
    float angularDrag_ = 0.05f;
    bool useGravity_ = true;
    bool isKinematic_ = false;
    RigidbodyConstraints constraints_ = RigidbodyConstraints::None;
    // Held while the body is outside the world.
    Vector3 velocity_{}, angularVelocity_{};
    physics_detail::BodyProxy* proxy_ = nullptr;
};

}  // namespace nw
