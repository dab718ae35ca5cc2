// The world's ambient load in one frame: 50 audio zones (each scheduling and completing its
// range test on the job pool) and 100 lamps (half pulsing, half flickering), around a listener
// that stands inside some of the zones. Target: the components' share at most 0.3 ms a frame.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <vector>

#include "engine/audio/AudioListener.h"
#include "engine/audio/AudioSource.h"
#include "engine/render/Light.h"
#include "engine/scene/GameObject.h"
#include "engine/time/Engine.h"
#include "src/world/Ambient.h"
#include "src/world/AudioZone.h"

namespace {
struct AmbientWorld {
    std::vector<nw::AudioZone*> zones;

    AmbientWorld() {
        nw::GameObject::Create("Listener")->AddComponent<nw::AudioListener>();
        auto clip = nw::AssetRef<nw::AudioClip>(nw::Assets::Load<nw::AudioClip>("content/sounds/machine_hum.sound.json"));
        for (int i = 0; i < 50; ++i) {
            nw::GameObject* go = nw::GameObject::Create("Zone");
            go->transform()->SetPosition({static_cast<float>(i % 10) * 6.0f - 27, 0, static_cast<float>(i / 10) * 6.0f - 12});
            auto* source = go->AddComponent<nw::AudioSource>();
            source->clip = clip;
            source->playOnAwake = false;
            auto* zone = go->AddComponent<nw::AudioZone>();
            zone->loop = i % 2 == 0;
            zones.push_back(zone);
        }
        for (int i = 0; i < 100; ++i) {
            nw::GameObject* go = nw::GameObject::Create("Lamp");
            go->AddComponent<nw::Light>();
            go->AddComponent<nw::BlinkLight>()->flicker = i % 2 == 1;
        }
    }
};

void BM_AmbientFrame(benchmark::State& state) {
    setenv("NIGHTWARD_AUDIO", "silent", 1);
    nw::Engine engine;
    AmbientWorld world;
    engine.RunFrames(3);
    for (auto _ : state) engine.Frame();
}
BENCHMARK(BM_AmbientFrame)->Unit(benchmark::kMicrosecond);

// The components alone: every zone's frame step and the lamps' routines.
void BM_AmbientComponentsOnly(benchmark::State& state) {
    setenv("NIGHTWARD_AUDIO", "silent", 1);
    nw::Engine engine;
    AmbientWorld world;
    engine.RunFrames(3);
    uint64_t frame = engine.clock().frameCount() + 10;
    for (auto _ : state) {
        for (nw::AudioZone* z : world.zones) z->Update();
        engine.routines().Step(engine.clock().time() + static_cast<double>(frame) * 0.02, engine.clock().realtimeSinceStartup(), ++frame);
    }
}
BENCHMARK(BM_AmbientComponentsOnly)->Unit(benchmark::kMicrosecond);

// The same zones testing their range on the frame thread, for comparison with the job pool.
void BM_ZoneRangeTestInline(benchmark::State& state) {
    nw::Engine engine;
    AmbientWorld world;
    engine.RunFrames(2);
    nw::Vector3 ears{0, 0, 0};
    for (auto _ : state) {
        int inRange = 0;
        for (nw::AudioZone* z : world.zones) {
            nw::DistanceCheckJob job{z->zonePosition, z->listenerPosition, z->triggerRadius, z->result};
            job.zonePos[0] = z->transform()->position();
            job.listenerPos[0] = ears;
            job.Execute();
            inRange += job.result[0] ? 1 : 0;
        }
        benchmark::DoNotOptimize(inRange);
    }
}
BENCHMARK(BM_ZoneRangeTestInline)->Unit(benchmark::kMicrosecond);
}  // namespace
