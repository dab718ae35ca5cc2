#pragma once
// Navigation for the running engine: bakes the level's mesh when a scene loads and moves every
// NavAgent each frame, right after the components' Update.
//
// The mesh is baked from the static colliders of every loaded scene (the physics module hands
// over their triangles); code that builds a level by hand calls Rebake() when it is done, and
// tools or tests may bake from their own triangles with Bake().
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/base/Math.h"
#include "engine/nav/NavMesh.h"
#include "engine/scene/Object.h"
#include "engine/time/Engine.h"

namespace nw {

class NavAgent;
class Scene;

class NavSystem : public EngineSystem {
public:
    NavSystem();
    ~NavSystem() override;

    // Baked for this walker, from colliders on these layers.
    NavMeshBuildSettings buildSettings;
    uint32_t layerMask = 0xffffffffu;

    // ---- baking
    void OnSceneLoaded(Scene& scene) override;
    // Bakes again from the static colliders of the loaded scenes (named after the active
    // scene). Agents keep their places and destinations. False when the result is empty.
    bool Rebake();
    // Bakes from these triangles instead of the colliders.
    bool Bake(const std::vector<Vector3>& vertices, const std::vector<int>& indices, std::string_view sceneName);
    const NavMesh& navMesh() const { return mesh_; }

    // ---- agents
    void Update() override;
    // Agents standing in the crowd.
    int agentCount() const;

    // ---- used by NavAgent
    void Register(NavAgent& agent);
    void Unregister(NavAgent& agent);
    bool SetDestination(NavAgent& agent, Vector3 target);
    void ResetPath(NavAgent& agent);
    bool Warp(NavAgent& agent, Vector3 position);
    // Slides an agent to `position` along the mesh, keeping its path and velocity.
    bool Nudge(NavAgent& agent, Vector3 position);
    // Fills the agent's corner cache for this frame.
    void RefreshCorners(const NavAgent& agent);

private:
    struct Crowd;
    std::unique_ptr<Crowd> crowd_;
    NavMesh mesh_;
    std::vector<Ref<NavAgent>> agents_;  // enabled agents, in the order they came
    uint64_t stamp_ = 1;                 // bumps whenever agents may have moved

    void ResetCrowd(int minCapacity = 0, const std::function<void()>& whileDown = {});
    bool Registered(const NavAgent& agent) const;
    bool Validate(NavAgent& agent);
    bool EnsureInCrowd(NavAgent& agent);
    void RemoveFromCrowd(NavAgent& agent);
    bool PlanPath(NavAgent& agent, Vector3 target);
    void SyncParams(NavAgent& agent);
    void CheckArrival(NavAgent& agent);
    void HoldIfThere(NavAgent& agent);
    void Separate();
    void WriteBack(NavAgent& agent, float dt);
};

}  // namespace nw
