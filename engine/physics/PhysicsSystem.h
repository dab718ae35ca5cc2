#pragma once
// The physics world of one Engine: owns the simulation, steps it once per fixed step (0.02 s,
// no substeps), then writes dynamic bodies back to their Transforms and delivers trigger and
// collision callbacks. Game code talks to it through Physics.h and the components; this header
// is for the components and for tools.
#include <memory>
#include <vector>

#include "engine/physics/Physics.h"
#include "engine/time/Engine.h"

namespace nw {

class CharacterMover;

namespace physics_detail {
struct Simulation;
}  // namespace physics_detail

class PhysicsSystem : public EngineSystem {
public:
    PhysicsSystem();
    ~PhysicsSystem() override;

    void FixedStep(float dt) override;

    // The world a collider belongs to (else the running engine's), or none.
    static PhysicsSystem* For(const Collider& collider);

    // ---- settings
    Vector3 gravity() const;
    void SetGravity(Vector3 g);
    void IgnoreLayerCollision(int layer1, int layer2, bool ignore);
    bool GetIgnoreLayerCollision(int layer1, int layer2) const;
    uint32_t LayerCollisionMask(int layer) const;

    // ---- queries (see Physics.h)
    // Everything now, shape field edits included (steps do this themselves).
    void SyncTransforms();
    // What queries run first: whatever moved, was enabled or disabled.
    void SyncMoved();
    bool Raycast(Vector3 origin, Vector3 direction, RaycastHit* hit, float maxDistance, uint32_t layerMask, bool includeTriggers);
    std::vector<RaycastHit> RaycastAll(Vector3 origin, Vector3 direction, float maxDistance, uint32_t layerMask, bool includeTriggers);
    std::vector<Collider*> OverlapSphere(Vector3 center, float radius, uint32_t layerMask, bool includeTriggers);

    // ---- for the character mover: its upright capsule against static and kinematic solids
    struct SweepHit {
        bool hit = false;
        float distance = 0.0f;  // along the unit direction
        Vector3 point, normal;
        Collider* collider = nullptr;
    };
    SweepHit SweepMover(const CharacterMover& mover, Vector3 capsuleCenter, Vector3 direction, float distance);
    struct Penetration {
        Vector3 normal;  // push the mover this way ...
        float depth = 0.0f;  // ... by this much
    };
    std::vector<Penetration> MoverPenetrations(const CharacterMover& mover, Vector3 capsuleCenter);
    // A ray that sees what the mover's sweeps see (to read the surface under a contact).
    SweepHit ProbeMover(const CharacterMover& mover, Vector3 origin, Vector3 direction, float distance);
    // Puts the mover's capsule where its Transform now is (after a Move).
    void PlaceMover(const CharacterMover& mover);

    // ---- membership (the components call these from OnEnable / OnDisable)
    void AddCollider(Collider& collider);
    void RemoveCollider(Collider& collider);
    void AddBody(Rigidbody& body);
    void RemoveBody(Rigidbody& body);

    // ---- for tests and the inspector
    struct Stats {
        int colliders = 0;        // registered
        int bodies = 0;           // registered
        int simulatedObjects = 0; // collision objects in the simulation
        int touchingPairs = 0;    // after the last step
    };
    Stats stats() const;

private:
    std::unique_ptr<physics_detail::Simulation> sim_;
};

}  // namespace nw
