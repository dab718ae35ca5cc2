// The engine core's hot paths: a frame over many updating objects, a big scene load, and one
// frame of many live tweens and routines.
#include <benchmark/benchmark.h>

#include "engine/base/Log.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/SceneManager.h"
#include "engine/time/Engine.h"
#include "engine/time/Routine.h"
#include "engine/tween/Tween.h"

namespace {
class Spinner : public nw::Component {
public:
    float angle = 0;
    // The work per object is tiny, so the frame time mostly shows what it costs to reach 10,000
    // components.
    void Update() override { angle += 90.0f * nw::Time::deltaTime(); }
};

class Looper : public nw::Component {
public:
    // Never finishes: it suspends once per turn of the loop, so the routine stays live for the
    // whole run.
    nw::Routine Loop() {
        for (;;) co_await nw::NextFrame();
    }
};

void BM_FrameOf10000UpdatingObjects(benchmark::State& state) {
    nw::Engine engine;
    for (int i = 0; i < 10000; ++i) nw::GameObject::Create("O")->AddComponent<Spinner>();
    // The first frame after creation runs untimed, so its one-off work does not count.
    engine.Frame();
    for (auto _ : state) engine.Frame();
}
BENCHMARK(BM_FrameOf10000UpdatingObjects)->Unit(benchmark::kMillisecond);

void BM_LoadSceneOf10000Objects(benchmark::State& state) {
    // The scene is built once in memory, so the timing covers neither making this JSON nor reading
    // a file.
    nw::Json scene = {{"name", "Big"}, {"objects", nw::Json::array()}};
    for (int i = 0; i < 10000; ++i)
        scene["objects"].push_back({{"name", "O" + std::to_string(i)}, {"position", {i, 0, 0}}});
    nw::Engine engine;
    for (auto _ : state) {
        if (!engine.scenes().LoadSceneJsonNow(scene, "big.scene.json")) state.SkipWithError("load failed");
    }
}
BENCHMARK(BM_LoadSceneOf10000Objects)->Unit(benchmark::kMillisecond);

void BM_FrameOf1000Tweens(benchmark::State& state) {
    nw::Engine engine;
    std::vector<nw::GameObject*> objs;
    for (int i = 0; i < 1000; ++i) {
        objs.push_back(nw::GameObject::Create("T"));
        // At 1/60 s a step, a duration of 1e9 s outlasts the run, so no tween completes and the
        // load stays at 1000.
        nw::Tweens::Move(objs.back()->transform(), {1, 2, 3}, 1e9f)->SetEase(nw::Ease::InOutElastic);
    }
    // Steps the tweens directly, leaving out the rest of the frame.
    for (auto _ : state) engine.tweens().Step(1.0f / 60, 1.0f / 60);
}
BENCHMARK(BM_FrameOf1000Tweens)->Unit(benchmark::kMicrosecond);

void BM_FrameOf1000Routines(benchmark::State& state) {
    nw::Engine engine;
    for (int i = 0; i < 1000; ++i) {
        auto* l = nw::GameObject::Create("R")->AddComponent<Looper>();
        l->StartCoroutine(l->Loop());
    }
    // No engine frame runs here, so the frame number is advanced by hand: the first Step gets 11,
    // the next 12.
    uint64_t frame = 10;
    for (auto _ : state) engine.routines().Step(engine.clock().time(), engine.clock().realtimeSinceStartup(), ++frame);
}
BENCHMARK(BM_FrameOf1000Routines)->Unit(benchmark::kMicrosecond);
}  // namespace
