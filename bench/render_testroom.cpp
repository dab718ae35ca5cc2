// The test room drawn offscreen at 1280x720 (software GL in CI), whole frames as the game runs
// them: simulation, shadow map, lit meshes, particles, interface, present. Variants without
// the torch's shadow map and without the vignette show what those cost. The resident memory
// of the process is reported after the frames.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "engine/render/Light.h"
#include "engine/render/RenderSystem.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/SceneManager.h"
#include "engine/time/Engine.h"

namespace {

using namespace nw;

double ResidentMegabytes() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0) return std::stod(line.substr(6)) / 1024.0;
    return 0;
}

void TestRoom(benchmark::State& state, bool shadows, bool post) {
    EngineOptions options;
    options.headless = false;
    Engine engine(options);
    RenderSystem* render = engine.GetSystem<RenderSystem>();
    WindowOptions w;
    w.offscreen = true;
    w.width = 1280;
    w.height = 720;
    WindowError error;
    if (!render->OpenWindow(w, &error)) {
        state.SkipWithError(("no offscreen GL: " + error.message).c_str());
        return;
    }
    if (!engine.scenes().LoadBuildList("content/scenes/build.json") || !engine.scenes().LoadSceneNow("TestRoom")) {
        state.SkipWithError("the test room did not load");
        return;
    }
    if (!shadows)
        for (Light* l : FindObjectsOfType<Light>()) l->shadows = LightShadows::None;
    render->renderer()->SetPostEffects(post);
    engine.RunFrames(30);  // meshes uploaded, particles filled in
    for (auto _ : state) engine.Frame();
    state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    const RenderStats& s = render->renderer()->stats();
    state.counters["drawCalls"] = s.drawCalls;
    state.counters["triangles"] = s.triangles;
    state.counters["particles"] = s.particles;
    state.counters["residentMB"] = ResidentMegabytes();
}

void BM_TestRoom1280x720(benchmark::State& state) { TestRoom(state, true, true); }
void BM_TestRoom1280x720NoShadowMap(benchmark::State& state) { TestRoom(state, false, true); }
void BM_TestRoom1280x720NoVignette(benchmark::State& state) { TestRoom(state, true, false); }

}  // namespace

BENCHMARK(BM_TestRoom1280x720)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_TestRoom1280x720NoShadowMap)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_TestRoom1280x720NoVignette)->Unit(benchmark::kMillisecond)->UseRealTime();
