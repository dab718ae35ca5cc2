#include "engine/physics/Rigidbody.h"

#include "engine/reflect/Register.h"

namespace nw {

NW_REGISTER_ENUM(ForceMode, {{"Force", ForceMode::Force},
                             {"Impulse", ForceMode::Impulse},
                             {"VelocityChange", ForceMode::VelocityChange},
                             {"Acceleration", ForceMode::Acceleration}});
NW_REGISTER_ENUM(RigidbodyConstraints, {{"None", RigidbodyConstraints::None},
                                        {"FreezePositionX", RigidbodyConstraints::FreezePositionX},
                                        {"FreezePositionY", RigidbodyConstraints::FreezePositionY},
                                        {"FreezePositionZ", RigidbodyConstraints::FreezePositionZ},
                                        {"FreezeRotationX", RigidbodyConstraints::FreezeRotationX},
                                        {"FreezeRotationY", RigidbodyConstraints::FreezeRotationY},
                                        {"FreezeRotationZ", RigidbodyConstraints::FreezeRotationZ},
                                        {"FreezePosition", RigidbodyConstraints::FreezePosition},
                                        {"FreezeRotation", RigidbodyConstraints::FreezeRotation},
                                        {"FreezeAll", RigidbodyConstraints::FreezeAll}});

NW_REGISTER_COMPONENT(Rigidbody, Component) {
    t.Property<float>("mass", &Rigidbody::mass, &Rigidbody::SetMass);
    t.Property<float>("drag", &Rigidbody::drag, &Rigidbody::SetDrag);
    t.Property<float>("angularDrag", &Rigidbody::angularDrag, &Rigidbody::SetAngularDrag);
    t.Property<bool>("useGravity", &Rigidbody::useGravity, &Rigidbody::SetUseGravity);
    t.Property<bool>("isKinematic", &Rigidbody::isKinematic, &Rigidbody::SetIsKinematic);
    t.Property<RigidbodyConstraints>("constraints", &Rigidbody::constraints, &Rigidbody::SetConstraints);
}

// Settings only for now; the simulation hooks in with the physics world.
Rigidbody::Rigidbody() = default;
Rigidbody::~Rigidbody() = default;
void Rigidbody::OnEnable() {}
void Rigidbody::OnDisable() {}
void Rigidbody::SetMass(float m) { mass_ = m; }
void Rigidbody::SetDrag(float d) { drag_ = d; }
void Rigidbody::SetAngularDrag(float d) { angularDrag_ = d; }
void Rigidbody::SetUseGravity(bool g) { useGravity_ = g; }
void Rigidbody::SetIsKinematic(bool k) { isKinematic_ = k; }
void Rigidbody::SetConstraints(RigidbodyConstraints c) { constraints_ = c; }

}  // namespace nw
