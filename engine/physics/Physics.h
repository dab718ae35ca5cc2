#pragma once
// The physics world as game code asks it things: ray casts, overlap tests, gravity and which
// layers collide. Every query first brings moved colliders up to date, so a query right after
// moving, enabling or disabling an object sees it as it now is. Edits to shape fields (size,
// radius, isTrigger...) are picked up before the next fixed step, or at once by SyncTransforms.
// With no engine running, queries find nothing.
//
// Rules of the world:
// - A collider (or character mover) whose object is active in hierarchy and which is enabled
//   takes part; disabled colliders, inactive objects and destroyed components leave at once.
// - Two colliders interact only if their objects' layers collide (IgnoreLayerCollision).
// - Solid pairs collide when at least one side is a dynamic (non-kinematic) Rigidbody.
// - A trigger pair (either side a trigger) needs a Rigidbody (kinematic is fine) or a character
//   mover on at least one side; two pieces of static scenery never report to each other.
// - Colliders on one body never interact with each other.
//
// Contacts are compared after every fixed step: a pair that starts touching gets Enter, one
// that keeps touching Stay (every step), one that stops Exit. Each call goes to every enabled
// component on both colliders' objects, and on each side's body object when that is another
// object. Calls run on the main thread after the step, pair by pair in the order of the two
// colliders' instance ids (enters and stays first, then exits); for each pair the lower id's
// side is called first. When a collider leaves the world (disabled, made inactive, destroyed)
// its pairs end silently: neither side gets Exit, and no call is ever made with a dead
// component. A callback may destroy or disable anything; calls for pairs that lost a side are
// skipped. A collider that stays but stops touching for another reason (moved, its shape
// became invalid, its layers stopped colliding) gives a normal Exit; one that turns from trigger
// to solid or back gives Exit of the old kind, then Enter of the new.
//
// Contacts are found at the start of each step, from where things were when it began, as
// Bullet does: a touch that starts or ends during a step is reported after the next one.
#include <cstdint>
#include <vector>

#include "engine/base/Math.h"

namespace nw {

class Collider;
class Rigidbody;
class Transform;
class GameObject;

struct RaycastHit {
    Vector3 point;
    Vector3 normal;
    float distance = 0.0f;
    Collider* collider = nullptr;
    Rigidbody* rigidbody = nullptr;  // the collider's attached body, or none
    Transform* transform = nullptr;  // the body's transform if it has one, else the collider's
    GameObject* gameObject() const;  // the collider's object
};

namespace Physics {

inline constexpr uint32_t AllLayers = 0xFFFFFFFFu;
inline constexpr int LayerCount = 32;

// Closest hit along the ray within maxDistance. `direction` need not be unit length (a zero
// direction finds nothing). A ray that starts inside a collider does not hit that collider;
// mesh colliders are hit from their front side only. Triggers are skipped unless asked for.
bool Raycast(Vector3 origin, Vector3 direction, RaycastHit& hit, float maxDistance = Mathf::Infinity,
             uint32_t layerMask = AllLayers, bool includeTriggers = false);
bool Raycast(Vector3 origin, Vector3 direction, float maxDistance = Mathf::Infinity, uint32_t layerMask = AllLayers,
             bool includeTriggers = false);
// Every collider along the ray (one hit each), nearest first.
std::vector<RaycastHit> RaycastAll(Vector3 origin, Vector3 direction, float maxDistance = Mathf::Infinity,
                                   uint32_t layerMask = AllLayers, bool includeTriggers = false);
// Colliders touching or inside the sphere, in instance-id order.
std::vector<Collider*> OverlapSphere(Vector3 center, float radius, uint32_t layerMask = AllLayers, bool includeTriggers = false);
bool CheckSphere(Vector3 center, float radius, uint32_t layerMask = AllLayers, bool includeTriggers = false);

// World gravity, (0, -9.81, 0) to start with.
Vector3 gravity();
void SetGravity(Vector3 g);

// Layers 0..31; the matrix is symmetric. Out-of-range layers are reported and ignored.
void IgnoreLayerCollision(int layer1, int layer2, bool ignore = true);
bool GetIgnoreLayerCollision(int layer1, int layer2);
// The layers that collide with `layer`, as a mask.
uint32_t GetLayerCollisionMask(int layer);

// Brings every collider and body in line with its Transform and its fields now.
void SyncTransforms();

}  // namespace Physics
}  // namespace nw
