// The Enemies slice drawn offscreen at 1280x720, whole frames as the game runs them, with its
// zombies drawn two ways: as their rigs' bone boxes, and skinned from the zombie model with the
// bones their animators move (GPU skinning). The skinned frames must stay within 1.5x of the
// bone-box ones. The resident memory of the process is reported after the frames.
#include <benchmark/benchmark.h>

#include <fstream>
#include <string>

#include "engine/anim/Animator.h"
#include "engine/anim/AnimatorController.h"
#include "engine/render/ModelRenderer.h"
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

void Enemies(benchmark::State& state, bool skinned) {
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
    if (!engine.scenes().LoadBuildList("content/scenes/build.json") || !engine.scenes().LoadSceneNow("content/scenes/Enemies.scene.json")) {
        state.SkipWithError("the Enemies scene did not load");
        return;
    }
    int figures = 0;
    if (skinned) {
        // Before the first frame, so the bone boxes are never made.
        const auto model = Assets::Load<Model>("content/models/zombie_gown.glb");
        for (Animator* a : FindObjectsOfType<Animator>()) {
            if (!a->controller() || a->controller()->path() != "content/anim/zombie.controller.json") continue;
            auto* r = a->gameObject()->AddComponent<SkinnedModelRenderer>();
            r->model = AssetRef<Model>(model);
            figures += r->Binds();
        }
    }
    engine.RunFrames(30);
    for (auto _ : state) engine.Frame();
    state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    const RenderStats& s = render->renderer()->stats();
    state.counters["drawCalls"] = s.drawCalls;
    state.counters["triangles"] = s.triangles;
    state.counters["skinnedFigures"] = figures;
    state.counters["residentMB"] = ResidentMegabytes();
}

void BM_EnemiesBoneBoxes1280x720(benchmark::State& state) { Enemies(state, false); }
void BM_EnemiesSkinned1280x720(benchmark::State& state) { Enemies(state, true); }

}  // namespace

BENCHMARK(BM_EnemiesBoneBoxes1280x720)->Unit(benchmark::kMillisecond)->MinTime(3.0);
BENCHMARK(BM_EnemiesSkinned1280x720)->Unit(benchmark::kMillisecond)->MinTime(3.0);
