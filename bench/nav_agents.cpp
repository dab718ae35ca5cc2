// Navigation cost per frame: 100 agents on a real baked hospital floor (6 x 6 rooms joined by
// doors), planning a fresh path every frame, then the crowd step. Target: 1 ms per frame.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "engine/base/Log.h"
#include "engine/base/Random.h"
#include "engine/nav/NavAgent.h"
#include "engine/nav/NavSystem.h"
#include "engine/scene/GameObject.h"
#include "engine/time/Engine.h"
#include "tests/engine/nav/NavLevels.h"

namespace {

constexpr int kRooms = 6;
constexpr float kRoom = 8.0f;

struct Ward {
    nw::Engine engine;
    nw::NavSystem* nav = engine.GetSystem<nw::NavSystem>();
    std::vector<nw::NavAgent*> agents;

    explicit Ward(int count) {
        nw::Log::SetConsoleEnabled(false);
        const nw::navtest::Geometry level = nw::navtest::Rooms(kRooms, kRooms, kRoom);
        nav->Bake(level.vertices, level.indices, "Bench Ward");
        for (int i = 0; i < count; ++i) {
            nw::GameObject* go = nw::GameObject::Create("Zombie");
            go->transform()->SetPosition(RandomSpot());
            agents.push_back(go->AddComponent<nw::NavAgent>());
        }
        engine.Frame();
    }
    ~Ward() { nw::Log::SetConsoleEnabled(true); }

    static nw::Vector3 RandomSpot() {
        const nw::Vector3 c = nw::navtest::RoomCentre(nw::Random::Range(0, kRooms), nw::Random::Range(0, kRooms), kRoom);
        return {c.x + nw::Random::Range(-3.0f, 3.0f), 0, c.z + nw::Random::Range(-3.0f, 3.0f)};
    }
};

// The horde chases the player round the ward: every agent re-plans to (near) the player every
// frame, while the player walks a loop through the rooms.
void BM_NavAgentsChase(benchmark::State& state) {
    Ward ward(static_cast<int>(state.range(0)));
    float t = 0;
    for (auto _ : state) {
        t += 1.0f / 60.0f;
        // A 16 m wide loop round the middle of the ward, at walking pace.
        const float a = t * 0.25f;
        const nw::Vector3 player{24.0f + 16.0f * std::cos(a), 0, 24.0f + 16.0f * std::sin(a)};
        for (size_t i = 0; i < ward.agents.size(); ++i) {
            const float ring = static_cast<float>(i) * 0.7f;
            ward.agents[i]->SetDestination(player + nw::Vector3{std::cos(ring), 0, std::sin(ring)});
        }
        ward.engine.Frame();
    }
    state.counters["agents"] = static_cast<double>(ward.nav->agentCount());
}
BENCHMARK(BM_NavAgentsChase)->Arg(100)->Unit(benchmark::kMicrosecond);

// Worst case: every agent gets a brand-new destination somewhere in the ward every frame
// (a full path search each).
void BM_NavAgentsRandomRepath(benchmark::State& state) {
    Ward ward(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        for (nw::NavAgent* agent : ward.agents) agent->SetDestination(Ward::RandomSpot());
        ward.engine.Frame();
    }
    state.counters["agents"] = static_cast<double>(ward.nav->agentCount());
}
BENCHMARK(BM_NavAgentsRandomRepath)->Arg(100)->Unit(benchmark::kMicrosecond);

// Walking only: destinations set once, the crowd step alone.
void BM_NavAgentsWalk(benchmark::State& state) {
    Ward ward(static_cast<int>(state.range(0)));
    int frame = 0;
    for (auto _ : state) {
        if (frame++ % 600 == 0)
            for (nw::NavAgent* agent : ward.agents) agent->SetDestination(Ward::RandomSpot());
        ward.engine.Frame();
    }
}
BENCHMARK(BM_NavAgentsWalk)->Arg(100)->Unit(benchmark::kMicrosecond);

// Baking the ward from scratch (the cache is cleared every time).
void BM_NavBakeWard(benchmark::State& state) {
    nw::Log::SetConsoleEnabled(false);
    const nw::navtest::Geometry level = nw::navtest::Rooms(kRooms, kRooms, kRoom);
    for (auto _ : state) {
        nw::NavMesh::ClearBakeCache();
        nw::NavMesh mesh;
        benchmark::DoNotOptimize(mesh.Bake(level.vertices, level.indices, {}, "Bench Ward"));
    }
    nw::Log::SetConsoleEnabled(true);
}
BENCHMARK(BM_NavBakeWard)->Unit(benchmark::kMillisecond);

}  // namespace
