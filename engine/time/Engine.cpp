/*
 * Builds an engine's world, schedulers and registered systems, runs them through a fixed frame
 * order and tears them down again. The constructor, destructor and Frame switch the current engine
 * and the current world together, so static lookups from hooks and systems reach the right
 * instance. The world's callbacks reach into the routine and delayed-call schedulers, so both must
 * outlive the world. In a frame the clock advances first, and the later passes take their times
 * from it.
 */
#include "engine/time/Engine.h"

#include <algorithm>
#include <cassert>
#include <chrono>

#include "engine/base/Log.h"
#include "engine/base/Random.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/SceneManager.h"
#include "engine/scene/World.h"
#include "engine/time/Routine.h"
#include "engine/tween/Tween.h"

namespace nw {

namespace {
Engine* gEngine = nullptr;
}

// The list is a function-local static, so registrations made during static initialisation in other
// translation units find it constructed, whatever order they run in.
std::vector<SystemRegistration>& RegisteredSystems() {
    static std::vector<SystemRegistration> systems;
    return systems;
}

Engine::Engine(EngineOptions options) : options_(options) {
    previous_ = gEngine;
    gEngine = this;
    world_ = std::make_unique<World>();
    World::SetCurrent(world_.get());
    routines_ = std::make_unique<RoutineScheduler>();
    invokes_ = std::make_unique<InvokeScheduler>();
    tweens_ = std::make_unique<TweenManager>();
    scenes_ = std::make_unique<SceneManager>(*this);
    // Deactivation stops routines but leaves delayed calls pending; destruction of the component
    // drops both.
    world_->onComponentDeactivated = [this](Component* c) { routines_->StopAll(c); };
    world_->onComponentDestroyed = [this](Component* c) {
        routines_->StopAll(c);
        invokes_->CancelAll(c);
    };
    Random::InitState(options_.seed);
    // A copy is sorted, so the registry itself stays in registration order; the stable sort
    // creates systems with equal order values as they were registered.
    std::vector<SystemRegistration> regs = RegisteredSystems();
    std::stable_sort(regs.begin(), regs.end(), [](auto& a, auto& b) { return a.order < b.order; });
    for (auto& r : regs) {
        auto s = r.create();
        // Set only after construction, so engine() can't be used inside a system's constructor.
        s->engine_ = this;
        systems_.emplace_back(r.type, std::move(s));
    }
}

Engine::~Engine() {
    // Another engine may be current by now, and OnDestroy hooks must find this one.
    gEngine = this;
    World::SetCurrent(world_.get());
    tweens_->KillAll();
    // Objects go first (their OnDestroy may still talk to systems), then the systems.
    world_.reset();
    // Dying components still call into both schedulers through the world's callbacks, so these go
    // only after it.
    routines_.reset();
    invokes_.reset();
    scenes_.reset();
    while (!systems_.empty()) systems_.pop_back();
    gEngine = previous_;
    World::SetCurrent(previous_ ? &previous_->world() : nullptr);
}

Engine& Engine::Current() {
    assert(gEngine && "no Engine is running");
    return *gEngine;
}
Engine* Engine::CurrentOrNull() { return gEngine; }

void Engine::ForEachSystem(const std::function<void(EngineSystem&)>& fn) {
    for (auto& [t, s] : systems_) fn(*s);
}

void Engine::PostToMainThread(std::function<void()> fn) {
    std::lock_guard lock(postMutex_);
    posted_.push_back(std::move(fn));
}

void Engine::SetApplicationPaused(bool paused) {
    if (paused_ == paused) return;
    paused_ = paused;
    for (auto& [t, s] : systems_) s->OnApplicationPause(paused);
    world_->RunApplicationPause(paused);
}

void Engine::NotifySceneLoaded(Scene& scene) {
    for (auto& [t, s] : systems_) s->OnSceneLoaded(scene);
}

void Engine::Frame() { Frame(options_.fixedFrameTime); }

void Engine::RunFrames(int n) {
    // A quit request lets the frame in progress finish and prevents the next one.
    for (int i = 0; i < n && !quitRequested_; ++i) Frame();
}

void Engine::Frame(double realDelta) {
    gEngine = this;
    World::SetCurrent(world_.get());
    const int fixedSteps = clock_.BeginFrame(realDelta);

    // 1. platform events -> input, then work posted from other threads
    for (auto& [t, s] : systems_) s->BeginFrame();
    // Taken out under the lock but run without it, so a posted function can post again without
    // deadlock; that new work waits for the next frame.
    std::vector<std::function<void()>> posted;
    {
        std::lock_guard lock(postMutex_);
        posted.swap(posted_);
    }
    for (auto& fn : posted) fn();

    // 2. a scene switch asked for during the last frame
    scenes_->Step();
    // 3. Start
    world_->RunStarts();
    // 4. fixed steps
    for (int i = 0; i < fixedSteps; ++i) {
        clock_.BeginFixedStep();
        world_->RunFixedUpdate();
        for (auto& [t, s] : systems_) s->FixedStep(clock_.fixedDeltaTime());
        clock_.EndFixedStep();
    }
    // 5. Update
    world_->RunUpdate();
    for (auto& [t, s] : systems_) s->Update();
    // 6. routines, 7. delayed calls, 8. tweens
    routines_->Step(clock_.time(), clock_.realtimeSinceStartup(), clock_.frameCount());
    invokes_->Step(clock_.time(), clock_.realtimeSinceStartup());
    tweens_->Step(clock_.deltaTime(), clock_.unscaledDeltaTime());
    // 9. animation
    for (auto& [t, s] : systems_) s->AnimationPass();
    // 10. LateUpdate
    world_->RunLateUpdate();
    for (auto& [t, s] : systems_) s->LateUpdate();
    // 11. destroys
    world_->FlushDestroys(clock_.time());
    for (auto& [t, s] : systems_) s->EndFrame();
    // 12. render
    for (auto& [t, s] : systems_) s->Render();
    clock_.EndFrame();
}

namespace Application {
const char* version() { return NW_VERSION; }
void Quit() {
    if (Engine* e = Engine::CurrentOrNull()) e->RequestQuit();
}
bool isPlaying() { return Engine::CurrentOrNull() != nullptr; }
int targetFrameRate() {
    Engine* e = Engine::CurrentOrNull();
    return e ? e->targetFrameRate() : -1;
}
void SetTargetFrameRate(int fps) {
    if (Engine* e = Engine::CurrentOrNull()) e->SetTargetFrameRate(fps);
}
}  // namespace Application

}  // namespace nw
