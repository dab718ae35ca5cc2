// Scene-file registration of bodies; the simulation side is in PhysicsWorld.cpp.
#include "engine/physics/Rigidbody.h"

#include "engine/reflect/Register.h"

namespace nw {

// Each name is tied to its enumerator rather than to its place in the list. That matters because
// the values have a gap: Acceleration is fourth here but has the value 5.
NW_REGISTER_ENUM(ForceMode, {{"Force", ForceMode::Force},
                             {"Impulse", ForceMode::Impulse},
                             {"VelocityChange", ForceMode::VelocityChange},
                             {"Acceleration", ForceMode::Acceleration}});
// Single axes are separate bits, and the last three names are unions of them: FreezePosition is 2
// + 4 + 8 = 14, FreezeRotation is 16 + 32 + 64 = 112 and FreezeAll is 126. A mix such as
// FreezePositionX | FreezeRotationY (34) has no name of its own.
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

// Properties are registered as getter and setter pairs, not as raw fields, so a value set through
// them takes the same path as a call from code.
NW_REGISTER_COMPONENT(Rigidbody, Component) {
    t.Property<float>("mass", &Rigidbody::mass, &Rigidbody::SetMass);
    t.Property<float>("drag", &Rigidbody::drag, &Rigidbody::SetDrag);
    t.Property<float>("angularDrag", &Rigidbody::angularDrag, &Rigidbody::SetAngularDrag);
    t.Property<bool>("useGravity", &Rigidbody::useGravity, &Rigidbody::SetUseGravity);
    t.Property<bool>("isKinematic", &Rigidbody::isKinematic, &Rigidbody::SetIsKinematic);
    t.Property<RigidbodyConstraints>("constraints", &Rigidbody::constraints, &Rigidbody::SetConstraints);
    t.Property<Vector3>("velocity", &Rigidbody::velocity, &Rigidbody::SetVelocity);
    t.Property<Vector3>("angularVelocity", &Rigidbody::angularVelocity, &Rigidbody::SetAngularVelocity);
    // Registered by name without arguments; the force and move calls are not registered here.
    t.Method("WakeUp", &Rigidbody::WakeUp);
    t.Method("Sleep", &Rigidbody::Sleep);
}

}  // namespace nw
