#pragma once
// The frame loop. One thread runs the game; each frame, in order:
//  1. platform events -> input; continuations posted to the main thread
//  2. a scene switch requested during the last frame
//  3. Start for components not yet started
//  4. fixed steps while the accumulator holds 0.02 s: FixedUpdate, physics, contact callbacks
//  5. Update, then the systems' update (navigation agents, audio state)
//  6. routines, 7. delayed calls, 8. tweens
//  9. animation pass: animators evaluate, then OnAnimatorIK
// 10. LateUpdate, 11. destroys flushed, 12. render (world, then interface)
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <typeindex>
#include <vector>

#include "engine/time/Time.h"

namespace nw {

class World;
class Scene;
class SceneManager;
class RoutineScheduler;
class InvokeScheduler;
class TweenManager;
class Engine;

// An engine module's per-frame work. Modules register one system type each; every Engine
// creates one instance of every registered system, in the order of their `order` values.
class EngineSystem {
public:
    virtual ~EngineSystem() = default;
    virtual void BeginFrame() {}               // step 1
    virtual void FixedStep(float /*dt*/) {}    // step 4, after FixedUpdate
    virtual void Update() {}                   // step 5, after the components' Update
    virtual void AnimationPass() {}            // step 9
    virtual void LateUpdate() {}               // step 10, after the components' LateUpdate
    virtual void EndFrame() {}                 // after step 11
    virtual void Render() {}                   // step 12
    virtual void OnSceneLoaded(Scene& /*scene*/) {}
    virtual void OnApplicationPause(bool /*paused*/) {}
    Engine& engine() const { return *engine_; }

private:
    friend class Engine;
    Engine* engine_ = nullptr;
};

struct SystemRegistration {
    std::string name;
    int order = 0;
    std::type_index type;
    std::function<std::unique_ptr<EngineSystem>()> create;
};
std::vector<SystemRegistration>& RegisteredSystems();
template <class S>
bool RegisterSystem(const char* name, int order) {
    RegisteredSystems().push_back({name, order, std::type_index(typeid(S)), [] { return std::make_unique<S>(); }});
    return true;
}

struct EngineOptions {
    bool headless = true;          // no window, no GL; real frame time is fixed
    double fixedFrameTime = 1.0 / 60.0;
    uint32_t seed = 1;
    bool offline = false;
    int width = 1280, height = 720;
};

class Engine {
public:
    explicit Engine(EngineOptions options = {});
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    static Engine& Current();
    static Engine* CurrentOrNull();

    // One frame; headless runs pass nothing and step options().fixedFrameTime.
    void Frame();
    void Frame(double realDelta);
    void RunFrames(int n);

    const EngineOptions& options() const { return options_; }
    Clock& clock() { return clock_; }
    World& world() { return *world_; }
    SceneManager& scenes() { return *scenes_; }
    RoutineScheduler& routines() { return *routines_; }
    InvokeScheduler& invokes() { return *invokes_; }
    TweenManager& tweens() { return *tweens_; }

    template <class S>
    S* GetSystem() const {
        for (auto& [t, s] : systems_)
            if (t == std::type_index(typeid(S))) return static_cast<S*>(s.get());
        return nullptr;
    }
    template <class S>
    static S* System() {
        Engine* e = CurrentOrNull();
        return e ? e->GetSystem<S>() : nullptr;
    }
    void ForEachSystem(const std::function<void(EngineSystem&)>& fn);

    // Work handed to the main thread by other threads (ads, remote configuration, jobs);
    // run at step 1 of the next frame.
    void PostToMainThread(std::function<void()> fn);

    // Application pause and resume (window focus, minimise, the scenario step `pause`).
    void SetApplicationPaused(bool paused);
    bool applicationPaused() const { return paused_; }

    void RequestQuit() { quitRequested_ = true; }
    bool quitRequested() const { return quitRequested_; }

    // The frame rate the game asks for; the app's loop paces its frames by it. -1: the
    // platform's default.
    int targetFrameRate() const { return targetFrameRate_; }
    void SetTargetFrameRate(int fps) { targetFrameRate_ = fps; }
    // The player's own cap, which wins over the game's target: -1 none chosen, 0 unlimited.
    int frameRateCap() const { return frameRateCap_; }
    void SetFrameRateCap(int fps) { frameRateCap_ = fps; }
    // What the loop should pace to: the player's cap, else the game's target, else 60; 0 for
    // no pacing at all.
    int PacingFrameRate() const {
        if (frameRateCap_ >= 0) return frameRateCap_;
        return targetFrameRate_ > 0 ? targetFrameRate_ : 60;
    }

    // Called after a scene has been loaded and woken (navigation bakes here).
    void NotifySceneLoaded(Scene& scene);

private:
    EngineOptions options_;
    Clock clock_;
    std::unique_ptr<World> world_;
    std::unique_ptr<SceneManager> scenes_;
    std::unique_ptr<RoutineScheduler> routines_;
    std::unique_ptr<InvokeScheduler> invokes_;
    std::unique_ptr<TweenManager> tweens_;
    std::vector<std::pair<std::type_index, std::unique_ptr<EngineSystem>>> systems_;
    std::mutex postMutex_;
    std::vector<std::function<void()>> posted_;
    bool paused_ = false;
    bool quitRequested_ = false;
    int targetFrameRate_ = -1;
    int frameRateCap_ = -1;
    Engine* previous_ = nullptr;
};

namespace Application {
const char* version();
void Quit();
bool isPlaying();
// The current engine's target frame rate (-1 when none is running or none was asked for).
int targetFrameRate();
void SetTargetFrameRate(int fps);
}  // namespace Application

}  // namespace nw

#define NW_REGISTER_SYSTEM(S, ORDER) \
    [[maybe_unused]] static const bool nw_registered_system_##S = ::nw::RegisterSystem<S>(#S, ORDER)
