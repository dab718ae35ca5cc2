#pragma once
// The walkable surface of a level and the queries agents and game code run on it.
//
// A mesh is baked from world-space triangles (the static colliders of the loaded scenes, see
// NavSystem) for one kind of walker: the bake erodes walls by the agent radius, so a point on
// the mesh is a place where a 0.4 m wide, 1.8 m tall body fits. Baking is slow for a big level,
// so finished bakes are kept in memory keyed by a hash of the triangles and the settings: a
// scene loaded twice bakes once.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/base/Math.h"

namespace nw {

struct NavMeshBuildSettings {
    // ---- the walker the mesh is for
    float agentRadius = 0.4f;
    float agentHeight = 1.8f;
    float agentMaxClimb = 0.4f;   // step height
    float agentMaxSlope = 45.0f;  // degrees
    // ---- voxel grid: 0.15 m keeps 1 m doors open (after erosion) without blowing up the bake
    float cellSize = 0.15f;
    float cellHeight = 0.1f;
    int tileSize = 128;          // cells per tile side
    // ---- clean-up
    float minRegionArea = 2.0f;   // m^2; islands smaller than this are dropped (table tops...)
    float mergeRegionArea = 20.0f;
    float maxEdgeLength = 12.0f;  // m
    float maxSimplificationError = 1.3f;  // cells
    float detailSampleDistance = 6.0f;    // cells
    float detailSampleMaxError = 1.0f;    // cells
};

enum class NavMeshPathStatus { Complete, Partial, Invalid };

struct NavMeshPath {
    NavMeshPathStatus status = NavMeshPathStatus::Invalid;
    std::vector<Vector3> corners;  // start, turning points, end
    float Length() const;
    void Clear() {
        status = NavMeshPathStatus::Invalid;
        corners.clear();
    }
};

struct NavMeshHit {
    bool hit = false;
    Vector3 position{};
    Vector3 normal{};
    float distance = 0;
};

class NavMesh {
public:
    NavMesh();
    ~NavMesh();
    NavMesh(NavMesh&&) noexcept;
    NavMesh& operator=(NavMesh&&) noexcept;

    // Builds the mesh from triangles (three indices per triangle into `vertices`). `sceneName`
    // names the level in what is logged. Returns false and leaves an empty mesh when there is
    // nothing to walk on (a warning) or the geometry is broken (an error naming what is wrong);
    // queries on an empty mesh find nothing.
    bool Bake(const std::vector<Vector3>& vertices, const std::vector<int>& indices,
              const NavMeshBuildSettings& settings = {}, std::string_view sceneName = {});
    void Clear();

    bool empty() const;
    int polygonCount() const;
    int tileCount() const;
    // True when the last Bake was served from the bake cache.
    bool fromCache() const { return fromCache_; }
    uint64_t geometryHash() const { return hash_; }
    const NavMeshBuildSettings& settings() const { return settings_; }
    // Bounds of what was baked (empty mesh: both zero).
    Vector3 boundsMin() const { return boundsMin_; }
    Vector3 boundsMax() const { return boundsMax_; }

    // ---- queries (an empty mesh finds nothing: no sample, no path, every straight walk blocked)
    // The nearest point on the mesh within maxDistance of `point`.
    bool SamplePosition(Vector3 point, float maxDistance, NavMeshHit& hit) const;
    // Walks a straight line along the surface from `source` towards `target`. True when
    // something (an edge of the mesh, i.e. a wall) stopped it: hit has where, the wall's
    // normal and the distance walked; also when there is no mesh under `source` (hit at the
    // source, distance 0). False when the line reaches the target; hit.position is then the
    // target.
    bool Raycast(Vector3 source, Vector3 target, NavMeshHit& hit) const;
    // A path from `source` to `target`, both snapped to the mesh (within a few metres).
    // Partial when the target cannot be reached: the path then ends as close as it gets.
    // Returns true when a path (complete or partial) was found.
    bool CalculatePath(Vector3 source, Vector3 target, NavMeshPath& path) const;
    NavMeshPath FindPath(Vector3 source, Vector3 target) const;

    // How far from the mesh a point may be and still count as on it, for snapping agents and
    // destinations: a few metres across, a little more up and down (stairs, floors).
    static constexpr float kSnapHorizontal = 3.0f;
    static constexpr float kSnapVertical = 4.0f;

    // Drops every cached bake (tests, memory pressure).
    static void ClearBakeCache();
    static int bakeCacheSize();

    struct Impl;
    Impl* impl() const { return impl_.get(); }

private:
    std::unique_ptr<Impl> impl_;
    NavMeshBuildSettings settings_;
    uint64_t hash_ = 0;
    bool fromCache_ = false;
    Vector3 boundsMin_{}, boundsMax_{};
};

}  // namespace nw
