// One animation pass over a crowd of humanoid animators (a level's zombies), the way the frame
// loop runs it: state machines stepping, cross-fades, poses written to every bone.
#include <benchmark/benchmark.h>

#include "engine/anim/AnimationSystem.h"
#include "engine/anim/Animator.h"
#include "engine/scene/GameObject.h"
#include "engine/time/Engine.h"

namespace {

using namespace nw;

// Pulls both hands to fixed points at full weight from the animator's IK callback, which adds the
// IK work to the pass. It looks up an Animator on its own object, so one has to be there.
class HandPins : public Component {
public:
    void OnAnimatorIK(int) override {
        auto* a = GetComponent<Animator>();
        // The offsets run along the world axes and ignore the object's rotation: with the object
        // at (2, 0, 0), the left hand goes to (1.75, 1.3, 0.35).
        const Vector3 base = transform()->position();
        a->SetIKPositionWeight(AvatarIKGoal::LeftHand, 1.0f);
        a->SetIKPosition(AvatarIKGoal::LeftHand, base + Vector3(-0.25f, 1.3f, 0.35f));
        a->SetIKPositionWeight(AvatarIKGoal::RightHand, 1.0f);
        a->SetIKPosition(AvatarIKGoal::RightHand, base + Vector3(0.25f, 1.3f, 0.35f));
    }
};

// Shared body of both benchmarks; pinHands is their sole difference, so the gap between their
// times is the cost of hand IK.
void AnimationPass(benchmark::State& state, bool pinHands) {
    Engine engine;
    auto controller = Assets::Load<AnimatorController>("content/anim/zombie.controller.json");
    if (!controller) {
        state.SkipWithError("zombie controller did not load");
        return;
    }
    static const char* kStates[] = {"Walk", "Run", "Attack", "Idle", "GetHit"};
    std::vector<Animator*> crowd;
    for (int i = 0; i < 50; ++i) {
        GameObject* go = GameObject::Create("Zombie " + std::to_string(i));
        // Ten to a row, 2 units apart: number 23 stands at (6, 0, 4).
        go->transform()->SetPosition({static_cast<float>(i % 10) * 2.0f, 0, static_cast<float>(i / 10) * 2.0f});
        auto* a = go->AddComponent<Animator>();
        a->SetController(AssetRef<AnimatorController>(controller));
        if (pinHands) go->AddComponent<HandPins>();
        crowd.push_back(a);
    }
    // Two whole frames run untimed, which keeps first-frame work out of the figures.
    engine.RunFrames(2);
    AnimationSystem* pass = engine.GetSystem<AnimationSystem>();
    int frame = 0;
    for (auto _ : state) {
        // Every so often a zombie changes what it does, so some are always mid-fade.
        if (++frame % 15 == 0)
            for (size_t i = 0; i < crowd.size(); i += 7) {
                Animator* a = crowd[i];
                // Clearing all five first leaves exactly one state bool set.
                for (const char* s : kStates) a->SetBool(s, false);
                // The pick shifts by one at each change: animator 7 gets "Idle" on frame 15 (7 + 1
                // = 8, 8 % 5 = 3) and "GetHit" on frame 30.
                a->SetBool(kStates[(i + static_cast<size_t>(frame / 15)) % 5], true);
            }
        pass->AnimationPass();
    }
    state.counters["animators"] = static_cast<double>(pass->animatorCount());
}

void BM_AnimationPass50Humanoids(benchmark::State& state) { AnimationPass(state, false); }
void BM_AnimationPass50HumanoidsWithHandIK(benchmark::State& state) { AnimationPass(state, true); }

}  // namespace

BENCHMARK(BM_AnimationPass50Humanoids)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_AnimationPass50HumanoidsWithHandIK)->Unit(benchmark::kMicrosecond);
