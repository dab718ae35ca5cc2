#pragma once
// A walker on the level's navigation mesh: give it a destination and it moves its object there,
// around walls and around other agents, turning toward where it goes.
//
// The NavSystem runs every agent after the components' Update, with game time (time scale 0
// freezes them). Paths are worked out at once in SetDestination, so pathPending() is always
// false and the path can be read back right away.
//
// remainingDistance() is the length along the path from the agent to the end of it; while the
// agent has no path it reads +infinity (never "0 = arrived" by accident), and once the agent
// stands within stoppingDistance of the end it reads (about) that distance or less.
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "engine/base/Math.h"
#include "engine/nav/NavMesh.h"
#include "engine/scene/Component.h"

namespace nw {

class NavSystem;

class NavAgent : public Component {
public:
    // ---- tuning (content fields; read every frame, so changes take effect at once)
    float speed = 3.5f;            // m/s
    float acceleration = 8.0f;     // m/s^2
    float angularSpeed = 120.0f;   // degrees per second
    float stoppingDistance = 0.0f; // stop this close to the destination
    float radius = 0.4f;           // for keeping apart from other agents
    float height = 1.8f;
    float baseOffset = 0.0f;       // the object sits this far above the mesh
    bool updatePosition = true;    // move the object's transform
    bool updateRotation = true;    // turn the object toward its motion
    bool isStopped = false;        // brake and hold, keeping the path

    // ---- the path
    // Plans a path to `target` (snapped to the mesh within a few metres). False when the agent
    // is not on a mesh, is badly set up, or nothing walkable is near the target: the agent then
    // keeps whatever path it had.
    bool SetDestination(Vector3 target);
    // Where the current path ends (the snapped target; the nearest reachable point for a
    // partial path); the agent's own position while it has no path.
    Vector3 destination() const;
    // Drops the path; the agent brakes and stands.
    void ResetPath();
    // Puts the agent at `position` (snapped to the mesh) at once; a path it had is planned
    // again from there. False when there is no mesh near `position`: nothing changes.
    bool Warp(Vector3 position);

    bool hasPath() const { return hasPath_; }
    bool pathPending() const { return false; }
    NavMeshPathStatus pathStatus() const { return hasPath_ ? status_ : NavMeshPathStatus::Invalid; }
    float remainingDistance() const;
    // The path from the agent's position to the end: its position, the turning points, the end.
    std::vector<Vector3> corners() const;
    // The next turning point the agent is heading for (its position when it has no path).
    Vector3 steeringTarget() const;
    // In the crowd, standing on the mesh.
    bool isOnNavMesh() const { return slot_ >= 0; }

    // ---- motion, as simulated this frame (world space)
    Vector3 velocity() const { return velocity_; }
    Vector3 desiredVelocity() const { return desiredVelocity_; }
    // Where the simulation has put the object (baseOffset included); the transform follows it
    // when updatePosition is on.
    Vector3 nextPosition() const { return nextPosition_; }

    void OnEnable() override;
    void OnDisable() override;

private:
    friend class NavSystem;

    // Runtime state, kept by the NavSystem.
    int slot_ = -1;  // index in the crowd, -1 when not in it
    bool hasPath_ = false;
    bool arrived_ = false;
    NavMeshPathStatus status_ = NavMeshPathStatus::Invalid;
    Vector3 destination_{};
    Vector3 velocity_{}, desiredVelocity_{}, nextPosition_{};
    Vector3 lastWritten_{};
    bool lastWrittenValid_ = false;  // the transform holds lastWritten_ unless someone moved it
    bool simulated_ = false;         // nextPosition_ is the crowd's
    bool placementWarned_ = false;
    std::string reportedProblem_;
    mutable uint64_t cornersStamp_ = 0;
    mutable std::vector<Vector3> corners_;
    mutable float remaining_ = std::numeric_limits<float>::infinity();
};

}  // namespace nw
