// A swarm of capsule walkers on a navmesh: the per-agent cost of the physics queries the game's
// characters make, and whether it stays flat as the swarm grows.
//
// A 60 x 60 m floor with 40 box obstacles; N agents (mover capsules, radius 0.35, height 1.8)
// chase a point that goes round a circle. Every agent asks for a path every 10 frames (spread
// over the frames), takes one mover step along it each 0.02 s frame, casts one ray ahead, and
// carries a trigger sphere whose enter and exit events are counted. Whole engine frames are
// timed: physics step, trigger delivery and everything else the frame loop does.
// Targets: 100 agents <= 0.35 ms a frame; us per agent at 200 within 1.3x of the figure at 10.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "engine/base/Log.h"
#include "engine/nav/NavMesh.h"
#include "engine/nav/NavSystem.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/CharacterMover.h"
#include "engine/physics/Physics.h"
#include "engine/physics/SphereCollider.h"
#include "engine/scene/GameObject.h"
#include "engine/time/Engine.h"
#include "engine/time/Time.h"
#include "tests/engine/nav/NavLevels.h"

namespace {

using namespace nw;

constexpr float kFrame = 0.02f;
constexpr float kSpeed = 3.0f;
constexpr int kPathEvery = 10;

struct Tally {
    long enters = 0, exits = 0, rayHits = 0, paths = 0;
};
Tally gTally;
Vector3 gTarget;
const NavMesh* gMesh = nullptr;

class Sense : public Component {
public:
    void OnTriggerEnter(Collider*) override { ++gTally.enters; }
    void OnTriggerExit(Collider*) override { ++gTally.exits; }
};

class Walker : public Component {
public:
    CharacterMover* mover = nullptr;
    int slot = 0;
    int frame = 0;
    float fallSpeed = 0;
    NavMeshPath path;
    size_t next = 1;

    void Update() override {
        Transform* t = transform();
        if ((frame++ + slot) % kPathEvery == 0) {
            gMesh->CalculatePath(t->position(), gTarget, path);
            next = 1;
            ++gTally.paths;
        }
        Vector3 dir;
        while (next < path.corners.size()) {
            Vector3 to = path.corners[next] - t->position();
            to.y = 0;
            if (to.sqrMagnitude() > 0.3f * 0.3f) {
                dir = to.normalized();
                break;
            }
            ++next;
        }
        const float dt = Time::deltaTime();
        fallSpeed = mover->isGrounded() && fallSpeed < 0 ? -1.0f : fallSpeed - 9.81f * dt;
        mover->Move(dir * (kSpeed * dt) + Vector3(0, fallSpeed * dt, 0));
        if (dir.sqrMagnitude() > 0.5f && Physics::Raycast(t->position() + Vector3(0, 1.2f, 0), dir, 2.0f)) ++gTally.rayHits;
    }
};

struct Swarm {
    Engine engine{[] {
        EngineOptions o;
        o.fixedFrameTime = kFrame;
        return o;
    }()};
    int count;
    float clock = 0;

    explicit Swarm(int n) : count(n) {
        Log::SetConsoleEnabled(false);
        gTally = {};
        navtest::Geometry level;
        level.AddFloor(-30, -30, 30, 30);
        auto* floor = GameObject::Create("Floor");
        floor->transform()->SetPosition({0, -0.1f, 0});
        floor->AddComponent<BoxCollider>()->size = {60, 0.2f, 60};
        // Eight columns by five rows of 2 m crates; the agents start in the lanes between rows.
        for (int k = 0; k < 40; ++k) {
            const Vector3 at(-21.0f + 6.0f * static_cast<float>(k % 8), 1.0f, -20.0f + 10.0f * static_cast<float>(k / 8));
            level.AddBox(at, {2, 2, 2});
            auto* crate = GameObject::Create("Crate");
            crate->transform()->SetPosition(at);
            crate->AddComponent<BoxCollider>()->size = {2, 2, 2};
        }
        auto* nav = engine.GetSystem<NavSystem>();
        nav->Bake(level.vertices, level.indices, "Swarm");
        gMesh = &nav->navMesh();

        const int perLane = (n + 3) / 4;
        for (int i = 0; i < n; ++i) {
            auto* go = GameObject::Create("Agent");
            const float x = -27.5f + 55.0f * static_cast<float>(i / 4) / static_cast<float>(perLane);
            go->transform()->SetPosition({x, 0.05f, -15.0f + 10.0f * static_cast<float>(i % 4)});
            auto* mover = go->AddComponent<CharacterMover>();
            mover->radius = 0.35f;
            mover->height = 1.8f;
            mover->center = {0, 0.9f, 0};
            auto* sense = GameObject::Create("Sense");
            sense->transform()->SetParent(go->transform(), false);
            sense->transform()->SetLocalPosition({0, 0.9f, 0});
            auto* sphere = sense->AddComponent<SphereCollider>();
            sphere->isTrigger = true;
            sphere->radius = 0.8f;
            sense->AddComponent<Sense>();
            auto* w = go->AddComponent<Walker>();
            w->mover = mover;
            w->slot = i;
        }
        MoveTarget();
        engine.Frame();
    }
    ~Swarm() { Log::SetConsoleEnabled(true); }

    void MoveTarget() {
        const float a = clock * 0.3f;
        gTarget = {15.0f * std::cos(a), 0, 15.0f * std::sin(a)};
    }
    void Frame() {
        clock += kFrame;
        MoveTarget();
        engine.Frame();
    }
};

void BM_Swarm(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    Swarm swarm(n);
    // Let the swarm get going (paths found, agents spread along them) before timing.
    for (int i = 0; i < 50; ++i) swarm.Frame();
    for (auto _ : state) swarm.Frame();
    state.counters["agents"] = n;
    // Time per agent and frame, in microseconds.
    state.counters["us_per_agent"] =
        benchmark::Counter(static_cast<double>(n) * 1e-6, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.counters["trigger_events"] = static_cast<double>(gTally.enters + gTally.exits);
    state.counters["ray_hits"] = static_cast<double>(gTally.rayHits);
}
BENCHMARK(BM_Swarm)->Arg(10)->Arg(50)->Arg(100)->Arg(200)->Unit(benchmark::kMillisecond);

}  // namespace
