// One fixed physics step with 200 dynamic bodies on a floor, plus 100 ray casts into them:
// the per-step cost the game pays in a busy room. Target: at most 1 ms in a Release build.
//   Awake:   every body kept moving (worst case: nothing sleeps)
//   Settled: bodies left to come to rest and sleep, as in a quiet room
//   Rays:    the 100 ray casts alone
#include <benchmark/benchmark.h>

#include "engine/base/Log.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/Physics.h"
#include "engine/physics/PhysicsSystem.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/SphereCollider.h"
#include "engine/scene/GameObject.h"
#include "engine/time/Engine.h"

namespace {

using namespace nw;

struct Room {
    Engine engine;
    std::vector<Rigidbody*> bodies;
    std::vector<std::pair<Vector3, Vector3>> rays;

    Room() {
        auto* floor = GameObject::Create("Floor");
        floor->transform()->SetPosition({0, -0.5f, 0});
        floor->AddComponent<BoxCollider>()->size = {60, 1, 60};
        // Four walls so nothing wanders off.
        for (int i = 0; i < 4; ++i) {
            auto* wall = GameObject::Create("Wall");
            const float s = (i % 2 ? 1.0f : -1.0f) * 25.0f;
            wall->transform()->SetPosition(i < 2 ? Vector3(s, 2, 0) : Vector3(0, 2, s));
            wall->AddComponent<BoxCollider>()->size = i < 2 ? Vector3(1, 4, 50) : Vector3(50, 4, 1);
        }
        // 200 bodies, boxes and balls alternating, in a 20 x 10 grid 2 m apart.
        for (int i = 0; i < 200; ++i) {
            auto* go = GameObject::Create("Body");
            go->transform()->SetPosition({(i % 20) * 2.0f - 19.0f, 0.6f + 0.05f * (i % 3), (i / 20) * 2.0f - 9.0f});
            if (i % 2)
                go->AddComponent<BoxCollider>()->size = {0.8f, 0.8f, 0.8f};
            else
                go->AddComponent<SphereCollider>()->radius = 0.4f;
            bodies.push_back(go->AddComponent<Rigidbody>());
        }
        // Rays from above and from the side, across the field.
        for (int i = 0; i < 100; ++i) {
            const float x = (i % 20) * 2.0f - 19.0f + 0.3f * static_cast<float>(i % 7), z = (i / 5 % 10) * 2.0f - 9.0f;
            if (i % 2)
                rays.push_back({{x, 10, z}, {0, -1, 0}});
            else
                rays.push_back({{-30, 0.4f, z + 0.1f * static_cast<float>(i % 5)}, {1, 0, 0.02f}});
        }
        Physics::SyncTransforms();
    }

    PhysicsSystem& physics() { return *engine.GetSystem<PhysicsSystem>(); }

    int CastRays() {
        int hits = 0;
        RaycastHit hit;
        for (auto& [o, d] : rays) hits += Physics::Raycast(o, d, hit, 100.0f);
        return hits;
    }
};

void BM_PhysicsStepAwake(benchmark::State& state) {
    Room room;
    for (int i = 0; i < 20; ++i) room.physics().FixedStep(0.02f);
    int hits = 0;
    for (auto _ : state) {
        state.PauseTiming();
        for (Rigidbody* rb : room.bodies) rb->WakeUp();
        state.ResumeTiming();
        room.physics().FixedStep(0.02f);
        hits += room.CastRays();
    }
    benchmark::DoNotOptimize(hits);
    state.counters["hitsPerStep"] = static_cast<double>(hits) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_PhysicsStepAwake)->Unit(benchmark::kMicrosecond);

void BM_PhysicsStepSettled(benchmark::State& state) {
    Room room;
    for (int i = 0; i < 300; ++i) room.physics().FixedStep(0.02f);
    int hits = 0;
    for (auto _ : state) {
        room.physics().FixedStep(0.02f);
        hits += room.CastRays();
    }
    benchmark::DoNotOptimize(hits);
    int sleeping = 0;
    for (Rigidbody* rb : room.bodies) sleeping += rb->IsSleeping();
    state.counters["sleeping"] = sleeping;
}
BENCHMARK(BM_PhysicsStepSettled)->Unit(benchmark::kMicrosecond);

void BM_PhysicsRaysOnly(benchmark::State& state) {
    Room room;
    for (int i = 0; i < 20; ++i) room.physics().FixedStep(0.02f);
    int hits = 0;
    for (auto _ : state) hits += room.CastRays();
    benchmark::DoNotOptimize(hits);
}
BENCHMARK(BM_PhysicsRaysOnly)->Unit(benchmark::kMicrosecond);

}  // namespace
