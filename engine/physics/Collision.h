#pragma once
// What a collision callback receives. Seen from the receiving side: `collider` is the other
// collider, normals point from the other one towards the receiver.
#include <vector>

#include "engine/base/Math.h"

namespace nw {

class Collider;
class Rigidbody;
class GameObject;
class Transform;

struct ContactPoint {
    Vector3 point;           // on the surfaces (the middle of the two touching points)
    Vector3 normal;          // from the other collider towards this one
    float separation = 0.0f; // negative while the shapes overlap
    Collider* thisCollider = nullptr;
    Collider* otherCollider = nullptr;
};

// Valid only during the callback: hold on to what you need through Ref<>.
struct Collision {
    Collider* collider = nullptr;    // the other collider
    Rigidbody* rigidbody = nullptr;  // its attached body, or none
    GameObject* gameObject = nullptr;
    Transform* transform = nullptr;  // the other body's transform, else the collider's
    std::vector<ContactPoint> contacts;
    Vector3 relativeVelocity;        // the other's velocity minus this one's
    Vector3 impulse;                 // total impulse of the step on this side's contacts
    int contactCount() const { return static_cast<int>(contacts.size()); }
};

}  // namespace nw
