#include "engine/nav/NavSystem.h"

#include <algorithm>
#include <cmath>
#include <cfloat>
#include <cstring>

#include "DetourCommon.h"
#include "DetourCrowd.h"
#include "DetourNavMesh.h"
#include "DetourNavMeshQuery.h"
#include "engine/base/Log.h"
#include "engine/nav/NavAgent.h"
#include "engine/physics/StaticGeometry.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"
#include "engine/scene/World.h"
#include "engine/time/Time.h"


namespace nw {

dtNavMesh* DetourMeshOf(const NavMesh& mesh);  // NavMesh.cpp

namespace {

constexpr int kInitialCapacity = 64;
constexpr int kCorridorPolys = 255;  // the crowd's corridors hold 256
constexpr int kMaxCorners = 256;
constexpr int kPlanNodes = 4096;
constexpr float kMaxSubstep = 0.05f;         // big frames are split so avoidance keeps up
constexpr int kSeparationPasses = 8;
constexpr float kArriveEpsilon = 0.05f;      // "there" when this close, for agents without a stopping distance
// Agents with a stopping distance brake to stand this far inside it, and count as arrived only
// strictly inside it: an agent that has arrived always reads remainingDistance() below its
// stopping distance, the promise the enemies' "in range" tests rely on.
constexpr float kStopInside = 0.05f;
// A displacement of an agent's object by someone else (the physics resolving a touch) below
// this is taken as a nudge: the agent slides there and keeps its pace. Larger ones are a warp.
constexpr float kNudgeLimit = 0.5f;
constexpr unsigned char kAvoidanceType = 1;  // the "medium" preset below
// No crowd separation: its push reaches a dozen radii out and, among agents bound for the same
// spot, balances their wish to get there, so a group stalls well short of a standing target.
// Bodies are kept apart by Separate() instead, which acts only on actual overlaps.
constexpr unsigned char kFullFlags = DT_CROWD_ANTICIPATE_TURNS | DT_CROWD_OBSTACLE_AVOIDANCE | DT_CROWD_OPTIMIZE_VIS |
                                     DT_CROWD_OPTIMIZE_TOPO;

bool Finite(Vector3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }
Vector3 V(const float* p) { return {p[0], p[1], p[2]}; }

std::string AgentName(const NavAgent& a) { return a.gameObject() ? a.gameObject()->name() : std::string("?"); }

// What is wrong with the agent's setup, empty when nothing.
std::string Problem(const NavAgent& a) {
    auto num = [](float v) { return std::isnan(v) ? std::string("NaN") : std::to_string(v); };
    if (!(std::isfinite(a.radius) && a.radius > 0)) return "radius is " + num(a.radius) + ", must be a positive number";
    if (!(std::isfinite(a.height) && a.height > 0)) return "height is " + num(a.height) + ", must be a positive number";
    if (!(std::isfinite(a.speed) && a.speed >= 0)) return "speed is " + num(a.speed) + ", must be 0 or more";
    if (!(std::isfinite(a.acceleration) && a.acceleration >= 0))
        return "acceleration is " + num(a.acceleration) + ", must be 0 or more";
    if (!(std::isfinite(a.angularSpeed) && a.angularSpeed >= 0))
        return "angularSpeed is " + num(a.angularSpeed) + ", must be 0 or more";
    if (!(std::isfinite(a.stoppingDistance) && a.stoppingDistance >= 0))
        return "stoppingDistance is " + num(a.stoppingDistance) + ", must be 0 or more";
    if (!std::isfinite(a.baseOffset)) return "baseOffset is " + num(a.baseOffset) + ", must be a number";
    return {};
}

}  // namespace

struct NavSystem::Crowd {
    dtCrowd* crowd = nullptr;
    dtNavMeshQuery* query = nullptr;  // planning, with a bigger node pool than the crowd's
    dtQueryFilter filter;
    int capacity = 0;
    std::vector<Ref<NavAgent>> owners;  // by crowd slot

    ~Crowd() {
        dtFreeCrowd(crowd);
        dtFreeNavMeshQuery(query);
    }

    bool Init(dtNavMesh* mesh, int maxAgents, float maxRadius) {
        crowd = dtAllocCrowd();
        query = dtAllocNavMeshQuery();
        if (!crowd || !query) return false;
        if (!crowd->init(maxAgents, maxRadius, mesh)) return false;
        if (dtStatusFailed(query->init(mesh, kPlanNodes))) return false;
        filter.setIncludeFlags(1);
        filter.setExcludeFlags(0);
        crowd->getEditableFilter(0)->setIncludeFlags(1);
        crowd->getEditableFilter(0)->setExcludeFlags(0);
        // Avoidance presets from coarse to fine; agents use the third.
        const int presets[4][3] = {{5, 2, 1}, {5, 2, 2}, {7, 2, 3}, {7, 3, 3}};
        for (int i = 0; i < 4; ++i) {
            dtObstacleAvoidanceParams p = *crowd->getObstacleAvoidanceParams(0);
            p.velBias = 0.5f;
            p.adaptiveDivs = static_cast<unsigned char>(presets[i][0]);
            p.adaptiveRings = static_cast<unsigned char>(presets[i][1]);
            p.adaptiveDepth = static_cast<unsigned char>(presets[i][2]);
            crowd->setObstacleAvoidanceParams(i, &p);
        }
        capacity = maxAgents;
        owners.assign(static_cast<size_t>(maxAgents), Ref<NavAgent>());
        return true;
    }

    dtCrowdAgent* Agent(const NavAgent& a) const { return a.slot_ >= 0 ? crowd->getEditableAgent(a.slot_) : nullptr; }

    dtPolyRef Nearest(Vector3 p, float* out) const {
        const float c[3] = {p.x, p.y, p.z};
        const float e[3] = {NavMesh::kSnapHorizontal, NavMesh::kSnapVertical, NavMesh::kSnapHorizontal};
        dtPolyRef ref = 0;
        if (dtStatusFailed(query->findNearestPoly(c, e, &filter, &ref, out))) return 0;
        return ref;
    }
};

// After the components' Update (the engine runs systems there), before audio picks up positions.
NW_REGISTER_SYSTEM(NavSystem, 300);

NavSystem::NavSystem() = default;
NavSystem::~NavSystem() = default;

// ---------------------------------------------------------------------------------------------
// Baking

void NavSystem::OnSceneLoaded(Scene& scene) {
    std::vector<Vector3> vertices;
    std::vector<int> indices;
    CollectStaticGeometry(vertices, indices, layerMask);
    Bake(vertices, indices, scene.name());
}

bool NavSystem::Rebake() {
    std::vector<Vector3> vertices;
    std::vector<int> indices;
    CollectStaticGeometry(vertices, indices, layerMask);
    World* world = World::CurrentOrNull();
    Scene* active = world ? world->activeScene() : nullptr;
    return Bake(vertices, indices, active ? std::string_view(active->name()) : std::string_view("(no scene)"));
}

bool NavSystem::Bake(const std::vector<Vector3>& vertices, const std::vector<int>& indices, std::string_view sceneName) {
    // The crowd points into the old mesh: it goes first.
    ResetCrowd(0, [&] { mesh_.Bake(vertices, indices, buildSettings, sceneName); });
    return !mesh_.empty();
}

// A new crowd on the current mesh (none on an empty one); agents keep their places and
// destinations.
void NavSystem::ResetCrowd(int minCapacity, const std::function<void()>& whileDown) {
    struct Saved {
        Ref<NavAgent> agent;
        bool hadPath;
        Vector3 destination;
    };
    std::vector<Saved> saved;
    int needed = 0;
    for (auto& ref : agents_) {
        NavAgent* a = ref.get();
        if (!a) continue;
        ++needed;
        saved.push_back({ref, a->hasPath_, a->destination_});
        a->slot_ = -1;
        a->hasPath_ = false;
        a->arrived_ = false;
        a->velocity_ = a->desiredVelocity_ = Vector3{};
    }
    crowd_.reset();
    ++stamp_;
    if (whileDown) whileDown();
    if (mesh_.empty()) return;
    int capacity = kInitialCapacity;
    while (capacity < needed || capacity < minCapacity) capacity *= 2;
    auto crowd = std::make_unique<Crowd>();
    const float maxRadius = std::max(1.0f, mesh_.settings().agentRadius * 2.0f);
    if (!crowd->Init(DetourMeshOf(mesh_), capacity, maxRadius)) {
        Log::Error("NavSystem: could not set up the agents' crowd; agents will stay put");
        return;
    }
    crowd_ = std::move(crowd);
    for (auto& s : saved) {
        NavAgent* a = s.agent.get();
        if (a && EnsureInCrowd(*a) && s.hadPath) PlanPath(*a, s.destination);
    }
}

// ---------------------------------------------------------------------------------------------
// Agents joining and leaving

void NavSystem::Register(NavAgent& agent) {
    for (auto& r : agents_)
        if (r.get() == &agent) return;
    agents_.emplace_back(&agent);
}

void NavSystem::Unregister(NavAgent& agent) {
    RemoveFromCrowd(agent);
    std::erase_if(agents_, [&](const Ref<NavAgent>& r) { return !r || r.get() == &agent; });
}

int NavSystem::agentCount() const {
    if (!crowd_) return 0;
    int n = 0;
    for (auto& o : crowd_->owners)
        if (o) ++n;
    return n;
}

bool NavSystem::Registered(const NavAgent& agent) const {
    for (auto& r : agents_)
        if (r.get() == &agent) return true;
    return false;
}

bool NavSystem::Validate(NavAgent& agent) {
    std::string problem = Problem(agent);
    if (problem.empty()) {
        agent.reportedProblem_.clear();
        return true;
    }
    if (problem != agent.reportedProblem_) {
        Log::Error("NavAgent on '" + AgentName(agent) + "': " + problem + "; the agent gets no path and stays put",
                   agent.gameObject());
        agent.reportedProblem_ = problem;
    }
    return false;
}

bool NavSystem::EnsureInCrowd(NavAgent& agent) {
    if (agent.slot_ >= 0) return true;
    if (!crowd_ || !agent.isActiveAndEnabled() || !Validate(agent)) return false;
    const Vector3 lift{0, agent.baseOffset, 0};
    const Vector3 from = (agent.updatePosition || !agent.simulated_) ? agent.transform()->position() - lift
                                                                      : agent.nextPosition_ - lift;
    float snapped[3];
    if (!Finite(from) || !crowd_->Nearest(from, snapped)) {
        if (!agent.placementWarned_) {
            Log::Warning("NavAgent on '" + AgentName(agent) + "': no navigation mesh within " +
                             std::to_string(static_cast<int>(NavMesh::kSnapHorizontal)) + " m of " + ToString(from) +
                             "; it stays put",
                         agent.gameObject());
            agent.placementWarned_ = true;
        }
        return false;
    }
    dtCrowdAgentParams params;
    std::memset(&params, 0, sizeof(params));
    params.radius = agent.radius;
    params.height = agent.height;
    params.maxAcceleration = agent.acceleration;
    params.maxSpeed = agent.speed;
    params.collisionQueryRange = agent.radius * 12.0f;
    params.pathOptimizationRange = agent.radius * 30.0f;
    params.separationWeight = 2.0f;
    params.updateFlags = kFullFlags;
    params.obstacleAvoidanceType = kAvoidanceType;
    const int slot = crowd_->crowd->addAgent(snapped, &params);
    if (slot < 0) {
        // Full: rebuild with room for twice as many; this agent joins with the others.
        if (!Registered(agent)) return false;
        ResetCrowd(crowd_->capacity * 2);
        return agent.slot_ >= 0;
    }
    agent.slot_ = slot;
    crowd_->owners[static_cast<size_t>(slot)] = Ref<NavAgent>(&agent);
    agent.placementWarned_ = false;
    agent.hasPath_ = false;
    agent.arrived_ = false;
    agent.simulated_ = true;
    agent.nextPosition_ = V(snapped) + lift;
    agent.destination_ = V(snapped);
    agent.velocity_ = agent.desiredVelocity_ = Vector3{};
    ++stamp_;
    return true;
}

void NavSystem::RemoveFromCrowd(NavAgent& agent) {
    if (agent.slot_ >= 0 && crowd_) {
        crowd_->crowd->removeAgent(agent.slot_);
        crowd_->owners[static_cast<size_t>(agent.slot_)].reset();
    }
    agent.slot_ = -1;
    agent.hasPath_ = false;
    agent.arrived_ = false;
    agent.status_ = NavMeshPathStatus::Invalid;
    agent.velocity_ = agent.desiredVelocity_ = Vector3{};
    ++stamp_;
}

// ---------------------------------------------------------------------------------------------
// Paths

bool NavSystem::SetDestination(NavAgent& agent, Vector3 target) {
    if (!Finite(target) || !EnsureInCrowd(agent)) return false;
    return PlanPath(agent, target);
}

bool NavSystem::PlanPath(NavAgent& agent, Vector3 target) {
    dtCrowdAgent* ag = crowd_ ? crowd_->Agent(agent) : nullptr;
    if (!ag) return false;
    float end[3];
    const dtPolyRef endRef = crowd_->Nearest(target, end);
    if (!endRef) return false;

    // A target that moved within the polygon the path already ends in (a chase) only slides
    // the end of the corridor.
    if (agent.hasPath_ && agent.status_ == NavMeshPathStatus::Complete && ag->targetState == DT_CROWDAGENT_TARGET_VALID &&
        ag->corridor.getLastPoly() == endRef) {
        ag->corridor.moveTargetPosition(end, crowd_->query, &crowd_->filter);
        dtVcopy(ag->targetPos, ag->corridor.getTarget());
        ag->targetRef = ag->corridor.getLastPoly();
        agent.destination_ = V(ag->corridor.getTarget());
        agent.arrived_ = false;
        HoldIfThere(agent);
        ++stamp_;
        return true;
    }

    dtPolyRef startRef = ag->corridor.getFirstPoly();
    if (!startRef) {
        float p[3];
        startRef = crowd_->Nearest(V(ag->npos), p);
        if (!startRef) return false;
    }
    dtPolyRef polys[kCorridorPolys];
    int n = 0;
    bool partial = false;
    // In the open a straight walk is the shortest path and far cheaper to find than a search.
    dtRaycastHit ray;
    std::memset(&ray, 0, sizeof(ray));
    ray.path = polys;
    ray.maxPath = kCorridorPolys;
    const dtStatus rs = crowd_->query->raycast(startRef, ag->npos, end, &crowd_->filter, 0, &ray);
    if (dtStatusSucceed(rs) && ray.t == FLT_MAX && ray.pathCount > 0 && polys[ray.pathCount - 1] == endRef) {
        n = ray.pathCount;
    } else {
        const dtStatus st = crowd_->query->findPath(startRef, endRef, ag->npos, end, &crowd_->filter, polys, &n, kCorridorPolys);
        if (dtStatusFailed(st) || n == 0) return false;
        partial = dtStatusDetail(st, DT_PARTIAL_RESULT) || polys[n - 1] != endRef;
    }
    if (partial) crowd_->query->closestPointOnPoly(polys[n - 1], end, end, nullptr);

    // Hand the crowd a finished path: it steers along it from this very frame.
    ag->corridor.reset(startRef, ag->npos);
    ag->corridor.setCorridor(end, polys, n);
    ag->targetRef = polys[n - 1];
    dtVcopy(ag->targetPos, end);
    ag->targetState = DT_CROWDAGENT_TARGET_VALID;
    ag->targetPathqRef = DT_PATHQ_INVALID;
    ag->targetReplan = false;
    ag->targetReplanTime = 0;
    ag->partial = partial;

    agent.hasPath_ = true;
    agent.arrived_ = false;
    agent.status_ = partial ? NavMeshPathStatus::Partial : NavMeshPathStatus::Complete;
    agent.destination_ = V(end);
    HoldIfThere(agent);
    ++stamp_;
    return true;
}

// A new destination already within reach (a chaser that has caught up, asked again every
// frame) keeps the agent where it is instead of letting it creep one step per request.
void NavSystem::HoldIfThere(NavAgent& agent) {
    if (agent.stoppingDistance <= 0) return;
    // The path is never shorter than the straight line: most requests end here.
    const dtCrowdAgent* ag = crowd_->Agent(agent);
    if (!ag || Vector3::Distance(V(ag->npos), agent.destination_) >= agent.stoppingDistance) return;
    RefreshCorners(agent);
    if (agent.remaining_ < agent.stoppingDistance) agent.arrived_ = true;
}

void NavSystem::ResetPath(NavAgent& agent) {
    dtCrowdAgent* ag = crowd_ ? crowd_->Agent(agent) : nullptr;
    if (ag) {
        crowd_->crowd->resetMoveTarget(agent.slot_);
        ag->corridor.reset(ag->corridor.getFirstPoly(), ag->npos);
        agent.destination_ = V(ag->npos);
    }
    agent.hasPath_ = false;
    agent.arrived_ = false;
    agent.status_ = NavMeshPathStatus::Invalid;
    ++stamp_;
}

bool NavSystem::Warp(NavAgent& agent, Vector3 position) {
    if (!crowd_ || !Finite(position) || !Validate(agent) || !agent.isActiveAndEnabled()) return false;
    const Vector3 lift{0, agent.baseOffset, 0};
    float snapped[3];
    if (!crowd_->Nearest(position - lift, snapped)) return false;
    const bool hadPath = agent.hasPath_;
    const Vector3 destination = agent.destination_;
    RemoveFromCrowd(agent);
    agent.nextPosition_ = V(snapped) + lift;
    agent.simulated_ = true;
    if (agent.updatePosition) {
        agent.transform()->SetPosition(agent.nextPosition_);
        agent.lastWritten_ = agent.nextPosition_;
        agent.lastWrittenValid_ = true;
    }
    // Join from the warped place (not from the transform, which may not follow).
    const bool follow = agent.updatePosition;
    agent.updatePosition = false;
    const bool joined = EnsureInCrowd(agent);
    agent.updatePosition = follow;
    if (joined && hadPath) PlanPath(agent, destination);
    return joined;
}

bool NavSystem::Nudge(NavAgent& agent, Vector3 position) {
    dtCrowdAgent* ag = crowd_ ? crowd_->Agent(agent) : nullptr;
    if (!ag) return false;
    const Vector3 lift{0, agent.baseOffset, 0};
    const Vector3 to = position - lift;
    const float target[3] = {to.x, to.y, to.z};
    if (!ag->corridor.movePosition(target, crowd_->query, &crowd_->filter)) return false;
    dtVcopy(ag->npos, ag->corridor.getPos());
    // Where the mesh let it go (a wall stops it); the object follows at the write-back.
    agent.lastWritten_ = V(ag->npos) + lift;
    ++stamp_;
    return true;
}

void NavSystem::RefreshCorners(const NavAgent& agent) {
    if (agent.cornersStamp_ == stamp_) return;
    agent.cornersStamp_ = stamp_;
    agent.corners_.clear();
    agent.remaining_ = std::numeric_limits<float>::infinity();
    const dtCrowdAgent* ag = crowd_ ? crowd_->Agent(agent) : nullptr;
    if (!ag || !agent.hasPath_ || ag->corridor.getPathCount() == 0) return;
    float straight[kMaxCorners * 3];
    int n = 0;
    if (dtStatusFailed(crowd_->query->findStraightPath(ag->npos, ag->corridor.getTarget(), ag->corridor.getPath(),
                                                       ag->corridor.getPathCount(), straight, nullptr, nullptr, &n,
                                                       kMaxCorners)))
        return;
    float total = 0;
    for (int i = 0; i < n; ++i) {
        agent.corners_.push_back(V(&straight[i * 3]));
        if (i > 0) total += Vector3::Distance(agent.corners_[static_cast<size_t>(i - 1)], agent.corners_[static_cast<size_t>(i)]);
    }
    agent.remaining_ = total;
}

// ---------------------------------------------------------------------------------------------
// The frame

void NavSystem::SyncParams(NavAgent& agent) {
    dtCrowdAgent* ag = crowd_->Agent(agent);
    dtCrowdAgentParams p = ag->params;
    const bool holding = agent.isStopped || agent.arrived_ || agent.speed <= 0;
    p.radius = agent.radius;
    p.height = agent.height;
    p.maxAcceleration = agent.acceleration;
    // A holding agent still gets pushed out of others' way, but does not steer. One that is
    // about to arrive slows down in time to stop at its stopping distance, not past it.
    float maxSpeed = holding ? 0.0f : agent.speed;
    if (!holding && agent.hasPath_ && agent.stoppingDistance > 0 && agent.acceleration > 0) {
        float left = 0;
        Vector3 prev = V(ag->npos);
        for (int i = 0; i < ag->ncorners; ++i) {
            const Vector3 c = V(&ag->cornerVerts[i * 3]);
            left += Vector3::Distance(prev, c);
            prev = c;
        }
        if (ag->ncorners == 0) left = Vector3::Distance(prev, V(ag->corridor.getTarget()));
        const float toStop = std::max(0.0f, left - std::max(0.0f, agent.stoppingDistance - kStopInside));
        maxSpeed = std::min(maxSpeed, std::sqrt(2.0f * agent.acceleration * toStop) + 0.05f);
    }
    p.maxSpeed = maxSpeed;
    p.updateFlags = holding ? static_cast<unsigned char>(kFullFlags & ~DT_CROWD_OBSTACLE_AVOIDANCE) : kFullFlags;
    p.collisionQueryRange = agent.radius * 12.0f;
    p.pathOptimizationRange = agent.radius * 30.0f;
    if (std::memcmp(&p, &ag->params, sizeof(p)) != 0) crowd_->crowd->updateAgentParameters(agent.slot_, &p);
}

void NavSystem::CheckArrival(NavAgent& agent) {
    if (!agent.hasPath_) return;
    if (agent.arrived_) {
        // Pushed back out of range (by others, or by a walker's body): walk in again.
        if (agent.stoppingDistance > 0) {
            RefreshCorners(agent);
            if (agent.remaining_ >= agent.stoppingDistance) agent.arrived_ = false;
        }
        return;
    }
    const dtCrowdAgent* ag = crowd_->Agent(agent);
    const bool stops = agent.stoppingDistance > 0;
    const float reach = stops ? agent.stoppingDistance : kArriveEpsilon;
    // The crowd's look-ahead corners bound the distance from below: only work the whole path
    // out when they already end close enough.
    float bound = 0;
    Vector3 prev = V(ag->npos);
    for (int i = 0; i < ag->ncorners; ++i) {
        const Vector3 c = V(&ag->cornerVerts[i * 3]);
        bound += Vector3::Distance(prev, c);
        prev = c;
    }
    if (ag->ncorners == 0) bound = Vector3::Distance(prev, V(ag->corridor.getTarget()));
    if (stops ? bound >= reach : bound > reach) return;
    RefreshCorners(agent);
    if (stops ? agent.remaining_ >= reach : agent.remaining_ > reach) return;
    agent.arrived_ = true;
    if (agent.stoppingDistance <= 0) {
        // Close the last few centimetres so "there" reads as 0.
        dtCrowdAgent* e = crowd_->Agent(agent);
        e->corridor.movePosition(e->corridor.getTarget(), crowd_->query, &crowd_->filter);
        dtVcopy(e->npos, e->corridor.getPos());
        dtVset(e->vel, 0, 0, 0);
        dtVset(e->nvel, 0, 0, 0);
        dtVset(e->dvel, 0, 0, 0);
        ++stamp_;
    }
}

// The crowd resolves overlaps only partly each step; finish the job so bodies never overlap,
// moving along the mesh so nobody is pushed through a wall.
void NavSystem::Separate() {
    const int count = crowd_->capacity;
    std::vector<float> disp(static_cast<size_t>(count) * 2), total(static_cast<size_t>(count) * 2, 0.0f);
    // Whoever was pushed back loses the speed it had into the others; otherwise the next step
    // presses it in again as hard as before and a crowd squeezed into a corner never settles.
    auto absorb = [&] {
        for (int i = 0; i < count; ++i) {
            const float tx = total[static_cast<size_t>(i) * 2], tz = total[static_cast<size_t>(i) * 2 + 1];
            const float len = std::sqrt(tx * tx + tz * tz);
            if (len < 1e-6f) continue;
            dtCrowdAgent* a = crowd_->crowd->getEditableAgent(i);
            const float nx = tx / len, nz = tz / len;  // away from the others
            const float into = -(a->vel[0] * nx + a->vel[2] * nz);
            if (into > 0) {
                a->vel[0] += into * nx;
                a->vel[2] += into * nz;
            }
        }
    };
    for (int iter = 0; iter < kSeparationPasses; ++iter) {
        std::fill(disp.begin(), disp.end(), 0.0f);
        bool any = false;
        for (int i = 0; i < count; ++i) {
            const dtCrowdAgent* a = crowd_->crowd->getAgent(i);
            if (!a || !a->active) continue;
            for (int k = 0; k < a->nneis; ++k) {
                const int j = a->neis[k].idx;
                const dtCrowdAgent* b = crowd_->crowd->getAgent(j);
                // Neighbour lists are the few nearest, so not always mutual: take each pair once.
                if (j < i) {
                    bool mutual = false;
                    for (int m = 0; m < b->nneis && !mutual; ++m) mutual = b->neis[m].idx == i;
                    if (mutual) continue;
                }
                float dx = a->npos[0] - b->npos[0], dz = a->npos[2] - b->npos[2];
                if (std::fabs(a->npos[1] - b->npos[1]) > (a->params.height + b->params.height) * 0.5f) continue;
                const float minDist = a->params.radius + b->params.radius;
                float d = std::sqrt(dx * dx + dz * dz);
                if (d >= minDist - 1e-3f) continue;
                if (d < 1e-4f) {
                    // Same spot: part them along a fixed direction that depends on the pair.
                    dx = (i & 1) ? 1.0f : -1.0f;
                    dz = 0.5f;
                    d = std::sqrt(dx * dx + dz * dz);
                    dx /= d;
                    dz /= d;
                    d = 0;
                } else {
                    dx /= d;
                    dz /= d;
                }
                const float push = (minDist - d) * 0.5f + 1e-3f;
                disp[static_cast<size_t>(i) * 2] += dx * push;
                disp[static_cast<size_t>(i) * 2 + 1] += dz * push;
                disp[static_cast<size_t>(j) * 2] -= dx * push;
                disp[static_cast<size_t>(j) * 2 + 1] -= dz * push;
                any = true;
            }
        }
        if (!any) break;
        for (int i = 0; i < count; ++i) {
            const float dx = disp[static_cast<size_t>(i) * 2], dz = disp[static_cast<size_t>(i) * 2 + 1];
            if (dx == 0 && dz == 0) continue;
            total[static_cast<size_t>(i) * 2] += dx;
            total[static_cast<size_t>(i) * 2 + 1] += dz;
            dtCrowdAgent* a = crowd_->crowd->getEditableAgent(i);
            const float to[3] = {a->npos[0] + dx, a->npos[1], a->npos[2] + dz};
            a->corridor.movePosition(to, crowd_->query, &crowd_->filter);
            dtVcopy(a->npos, a->corridor.getPos());
        }
    }
    absorb();
}

void NavSystem::WriteBack(NavAgent& agent, float dt) {
    const dtCrowdAgent* ag = crowd_->Agent(agent);
    if (!Finite(V(ag->npos))) return;  // never hand a broken position to the scene
    const Vector3 lift{0, agent.baseOffset, 0};
    agent.velocity_ = V(ag->vel);
    agent.desiredVelocity_ = V(ag->dvel);
    agent.nextPosition_ = V(ag->npos) + lift;
    agent.simulated_ = true;
    if (!agent.hasPath_) agent.destination_ = V(ag->npos);
    Transform* t = agent.transform();
    if (agent.updatePosition) {
        t->SetPosition(agent.nextPosition_);
        agent.lastWritten_ = agent.nextPosition_;
        agent.lastWrittenValid_ = true;
    } else {
        agent.lastWrittenValid_ = false;
    }
    if (agent.updateRotation && dt > 0) {
        const Vector3 flat{agent.velocity_.x, 0, agent.velocity_.z};
        if (flat.sqrMagnitude() > 0.01f) {
            const Quaternion want = Quaternion::LookRotation(flat.normalized());
            t->SetRotation(Quaternion::RotateTowards(t->rotation(), want, agent.angularSpeed * dt));
        }
    }
}

void NavSystem::Update() {
    ++stamp_;
    std::erase_if(agents_, [](const Ref<NavAgent>& r) { return !r; });
    if (!crowd_) return;
    // An agent that died without leaving frees its slot here.
    for (int i = 0; i < crowd_->capacity; ++i) {
        const dtCrowdAgent* a = crowd_->crowd->getAgent(i);
        if (a && a->active && !crowd_->owners[static_cast<size_t>(i)]) crowd_->crowd->removeAgent(i);
    }

    // Copy, as placing an agent may rebuild the crowd.
    std::vector<Ref<NavAgent>> agents = agents_;
    for (auto& ref : agents) {
        NavAgent* a = ref.get();
        if (!a || !a->isActiveAndEnabled()) continue;
        if (!Validate(*a)) {
            if (a->slot_ >= 0) RemoveFromCrowd(*a);
            continue;
        }
        if (a->slot_ < 0 && !EnsureInCrowd(*a)) continue;
        // Someone else moved the object: a small nudge (a body it touched) slides the agent
        // along the mesh keeping its path and pace; a jump (a teleport, a cutscene) warps it.
        if (a->updatePosition && a->lastWrittenValid_) {
            const Vector3 now = a->transform()->position();
            const float moved = (now - a->lastWritten_).magnitude();
            if (moved > 1e-4f && !(moved < kNudgeLimit && Nudge(*a, now)) && !Warp(*a, now)) continue;
        }
        SyncParams(*a);
    }

    const float dt = Time::deltaTime();
    if (dt > 0) {
        const int steps = std::max(1, static_cast<int>(std::ceil(dt / kMaxSubstep)));
        const float h = dt / static_cast<float>(steps);
        for (int s = 0; s < steps; ++s) {
            crowd_->crowd->update(h, nullptr);
            Separate();
        }
        ++stamp_;
    }
    for (auto& ref : agents) {
        NavAgent* a = ref.get();
        if (!a || a->slot_ < 0) continue;
        CheckArrival(*a);
        WriteBack(*a, dt);
    }
}

}  // namespace nw
